// SPDX-License-Identifier: GPL-3.0-or-later
// Quitting: the close box and "Beenden" both end the event loop through the quit flag, and the
// event that set it is the last one taken; the run function as a whole ends with exit code 0.
#include "app_fixture.h"

#include "app/app_state.h"
#include "app/lifecycle.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <thread>

namespace {

struct QuitCase {
    std::string name;
    std::function<bool()> ask;
};

// A failing case prints its name, not its bytes.
void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class QuitRequest : public ::testing::TestWithParam<QuitCase> {
protected:
    PrivateSimulatorFolder simulators_;
};

TEST_P(QuitRequest, EndsTheLoopAndLeavesLaterEventsUntaken) {
    ASSERT_EQ(startUp(), StartResult::Started);
    ASSERT_TRUE(GetParam().ask());
    // Queued behind the quit request: the check box and the information item.
    ASSERT_TRUE(ui::testing::clickWidget(41));
    ASSERT_TRUE(ui::testing::triggerMenuItem(12));

    runEventLoop();

    EXPECT_EQ(quitFlag.load(), 1);
    EXPECT_EQ(ui::testing::pendingEventCount(), 2);
    EXPECT_EQ(ui::testing::takePendingEvent(), (ui::Event{ui::EventKind::Widget, 41}));
    EXPECT_TRUE(ui::mainWindowExists());  // the loop leaves closing to shut-down
    shutDown();
    EXPECT_FALSE(ui::mainWindowExists());
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitRequest,
                         ::testing::Values(QuitCase{"CloseBox", [] { return ui::testing::requestClose(); }},
                                           QuitCase{"Beenden",
                                                    [] { return ui::testing::triggerMenuItem(0); }}),
                         [](const auto& info) { return info.param.name; });

TEST(RunQuarvel, ReturnsExitCodeZeroAfterTheCloseBox) {
    PrivateSimulatorFolder simulators;
    std::atomic<bool> closeRequested{false};
    // Work posted before the toolkit runs is dropped, so keep offering the close request until
    // the running program has taken it.
    std::thread closer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!closeRequested && std::chrono::steady_clock::now() < deadline) {
            ui::post([&] { closeRequested = ui::testing::requestClose() || closeRequested; });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    EXPECT_EQ(runQuarvel(), 0);
    closer.join();
    EXPECT_TRUE(closeRequested);
    EXPECT_EQ(quitFlag.load(), 1);
}

}  // namespace
