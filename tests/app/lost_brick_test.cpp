// SPDX-License-Identifier: GPL-3.0-or-later
// A brick that stops answering, seen through the window: a failed reading moves no slider, the
// sensor fields show no failure code once the window shows no brick, and the loss is told in one
// box. Against nxt-sim as a program (its --silent-after), and, for each exchange of a status pass
// in turn, against a brick whose link is cut at that exchange.
#include "app_session.h"

#include "app/status_poller.h"
#include "child_process.h"

#include <set>

#include "link/brick_link.h"

namespace {

using ui::testing::Answer;

std::array<int32_t, 3> sliderPositions() {
    return {ui::sliderPosition(widgets::motorSlider(0)), ui::sliderPosition(widgets::motorSlider(1)),
            ui::sliderPosition(widgets::motorSlider(2))};
}

TEST_F(AppSession, ASilentNxtSimMovesNoSliderAndIsToldOnce) {
    // Enough telegrams for the connection, its refresh and a few passes; then silence, the link kept.
    ChildProcess sim(
        {{NXT_SIM_PATH, "--dir", runtimeDir_.path(), "--instant", "--silent-after", "150"}, {}, {}});
    ASSERT_TRUE(sim.readUntil("nxt-sim: socket")) << sim.err();
    connectUsb();
    click(widgets::motorButton(0, 0));  // motor A full forward: its slider at 200
    ASSERT_TRUE(waitUntil([] {
        return ui::sliderPosition(widgets::motorSlider(0)) == 200 &&
               !ui::widgetText(widgets::sensorField(0)).empty();
    }));

    std::set<int32_t> seen[3];
    bool negativeAfterDisconnect = false;
    bool disconnected = false;
    std::vector<ui::testing::MessageBoxTexts> boxes;
    ui::testing::answerNextMessageBox(Answer::Ok, 60000);
    ui::testing::answerNextMessageBox(Answer::Ok, 60000);  // for a second box, if one came
    const auto watch = [&] {
        const std::array<int32_t, 3> positions = sliderPositions();
        for (size_t port = 0; port < positions.size(); ++port) seen[port].insert(positions[port]);
        disconnected = disconnected || ui::statusText(statusFields::kConnection) == "Keine Verbindung";
        for (int input = 0; disconnected && input < widgets::kSensorCount; ++input) {
            negativeAfterDisconnect =
                negativeAfterDisconnect || ui::widgetText(widgets::sensorField(input)).starts_with("-");
        }
        for (auto& box : ui::testing::takeAnsweredMessageBoxes()) boxes.push_back(std::move(box));
        return disconnected && !boxes.empty();
    };
    ASSERT_TRUE(waitUntil(watch, 60000));
    // A second box would come with the next pass or two; none may.
    EXPECT_FALSE(waitUntil([&] { return watch() && boxes.size() > 1; }, 2500));
    ui::testing::disarmMessageBoxAnswers();

    EXPECT_EQ(seen[0], (std::set<int32_t>{200, 100}));
    EXPECT_EQ(seen[1], std::set<int32_t>{100});
    EXPECT_EQ(seen[2], std::set<int32_t>{100});
    EXPECT_FALSE(negativeAfterDisconnect);
    for (int input = 0; input < widgets::kSensorCount; ++input) {
        EXPECT_EQ(ui::widgetText(widgets::sensorField(input)), "") << input;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Verbindung abgebrochen");
    EXPECT_EQ(ui::statusText(statusFields::kConnection), "Keine Verbindung");
}

// The link is cut at each exchange of one status pass in turn. A failed motor reading once set its
// slider to the failure code plus 100, which clamps to 0: full reverse, for a motor that does
// nothing. Now every slider shows the brick's power, or the disconnected state's 100.
TEST_F(AppSession, ALinkCutAtAnyExchangeOfAPassMovesNoSlider) {
    SimulatedBrick& sim = addBrick();
    connectUsb();
    stopStatusPollers();  // passes from here on are this test's own, one at a time
    const std::atomic<bool> noStop{false};
    const auto connectAndSetPower = [&] {
        currentBrickHandle.store(connectBrick(kNxtBrickKind, 0));
        ASSERT_GT(currentBrickHandle.load(), 0);
        ASSERT_EQ(setMotorPower(currentBrickHandle.load(), 0, 60), 0);
        const std::optional<PassReport> good = collectPass(noStop);
        ASSERT_TRUE(good.has_value());
        applyPassReport(*good);
        ASSERT_EQ(sliderPositions(), (std::array<int32_t, 3>{160, 100, 100}));
    };
    connectAndSetPower();
    const uint32_t before = sim.brick.telegramCount();
    ASSERT_TRUE(collectPass(noStop).has_value());
    const uint32_t passTelegrams = sim.brick.telegramCount() - before;
    ASSERT_GE(passTelegrams, 10u);  // keep-alive, battery twice, name, version, flash, 3 motors, ...

    for (uint32_t cut = 0; cut < passTelegrams; ++cut) {
        SCOPED_TRACE("link cut at exchange " + std::to_string(cut + 1) + " of the pass");
        connectAndSetPower();
        if (HasFatalFailure()) return;
        sim.server->cutLinkAfter(cut);
        const std::optional<PassReport> report = collectPass(noStop);
        ASSERT_TRUE(report.has_value());
        applyPassReport(*report);
        const std::array<int32_t, 3> shown = sliderPositions();
        if (report->handle > 0) {
            EXPECT_EQ(shown, (std::array<int32_t, 3>{160, 100, 100}));
        } else {
            EXPECT_EQ(shown, (std::array<int32_t, 3>{100, 100, 100}));  // the disconnected state
        }
        if (report->lostBrick) {
            // The pass that dropped the brick posted its box; it is answered before the next round.
            EXPECT_TRUE(connectionLostBox().has_value());
        }
    }
}

}  // namespace
