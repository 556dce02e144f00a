// SPDX-License-Identifier: GPL-3.0-or-later
// Work handed to the UI thread from other threads: it runs on the UI thread, in posting order,
// while the UI thread waits for events or sits in a modal box, and is dropped once the toolkit
// has ended. Other threads read the check box through its copy.
#include "ui_fixture.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

using UiThread = UiFixture;

TEST_F(UiThread, PostedWorkRunsInOrderOnTheUiThreadWhileWaitEventWaits) {
    constexpr int workCount = 200;
    std::vector<int> order;  // touched only on the UI thread
    std::atomic<bool> allOnUiThread{true};
    std::thread poster([&] {
        for (int i = 0; i < workCount; ++i) {
            ui::post([&, i] {
                allOnUiThread = allOnUiThread && ui::isUiThread();
                order.push_back(i);
            });
        }
        // The last piece of work ends the wait below.
        ui::post([] { ui::testing::requestClose(); });
    });
    EXPECT_TRUE(ui::isUiThread());
    EXPECT_EQ(ui::waitEvent(), (ui::Event{ui::EventKind::CloseRequest, -1}));
    poster.join();

    ASSERT_EQ(order.size(), static_cast<size_t>(workCount));
    for (int i = 0; i < workCount; ++i) {
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    }
    EXPECT_TRUE(allOnUiThread);
}

TEST_F(UiThread, PostedWorkRunsWhileAModalBoxIsOpen) {
    ASSERT_TRUE(ui::createLabel(10, {10, 10, 80, 20}, ""));
    std::thread poster([] {
        ui::post([] {
            ui::setWidgetText(10, ui::testing::openMessageBox() ? "box open" : "no box");
            ui::testing::answerMessageBox(ui::testing::Answer::Ok);
        });
    });
    // Returns only once the posted work has answered it.
    ui::showMessage("Titel", "Text");
    poster.join();
    EXPECT_EQ(ui::widgetText(10), "box open");
}

TEST_F(UiThread, OtherThreadsSeeTheCheckBoxThroughItsCopy) {
    ASSERT_TRUE(ui::createCheckBox(41, {10, 10, 110, 20}, "Aktualisieren", true));
    auto readElsewhere = [] {
        bool seen = false;
        std::thread reader([&] { seen = ui::checkBoxStateCopy(41); });
        reader.join();
        return seen;
    };
    EXPECT_TRUE(readElsewhere());
    ASSERT_TRUE(ui::testing::clickWidget(41));
    EXPECT_FALSE(readElsewhere());
    ASSERT_TRUE(ui::setCheckBoxState(41, true));
    EXPECT_TRUE(readElsewhere());

    // UI-thread functions refuse other threads rather than touch Qt from them.
    std::thread intruder([] {
        EXPECT_FALSE(ui::isUiThread());
        EXPECT_EQ(ui::checkBoxState(41), -1);
        EXPECT_FALSE(ui::setCheckBoxState(41, false));
    });
    intruder.join();
    EXPECT_EQ(ui::checkBoxState(41), 1);
}

TEST(UiThreadAfterShutdown, PostedWorkIsDroppedOnceTheToolkitHasEnded) {
    ASSERT_TRUE(ui::initToolkit());
    std::atomic<int> runs{0};
    ui::post([&] { ++runs; });  // still queued when the toolkit ends
    ui::shutdownToolkit();
    ui::post([&] { ++runs; });

    ASSERT_TRUE(ui::initToolkit());
    ui::testing::processEvents();
    ui::shutdownToolkit();
    EXPECT_EQ(runs.load(), 0);
}

}  // namespace
