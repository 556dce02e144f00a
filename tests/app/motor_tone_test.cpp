// SPDX-License-Identifier: GPL-3.0-or-later
// The motor and tone panel through the real window: each motor button and slider move reaching
// the simulated outputs with the exchanges of its action, and the tone buttons and the melody in
// the simulated brick's tone log.
#include "app_session.h"

#include "app/status_poller.h"

namespace {

// Output states as SETOUTPUTSTATE leaves them: mode MOTORON|BRAKE (0x03) or none, regulation
// idle (0) or motor speed (1), run state RUNNING (0x20) or IDLE (0x00).
struct OutputExpectation {
    int8_t power;
    uint8_t mode;
    uint8_t regulationMode;
    uint8_t runState;
};

struct MotorCase {
    const char* label;
    int port;
    int kind;          // -1: a slider moved with the keyboard to `sliderTarget`
    int sliderTarget;  // the slider's position afterwards
    OutputExpectation output;
    uint32_t exchanges;  // the telegrams of every action the input ran
};

// A failing case prints its name, not its bytes.
void PrintTo(const MotorCase& c, std::ostream* os) { *os << c.label; }

// The long-running poller is stopped once the brick is shown, so that every telegram the brick
// counts belongs to the action under test.
class MotorPanel : public AppSession, public testing::WithParamInterface<MotorCase> {
protected:
    void SetUp() override {
        AppSession::SetUp();
        sim_ = &addBrick();
        connectUsb();
        stopStatusPollers();
        handleQueuedEvents();
    }
    SimulatedBrick* sim_ = nullptr;
};

TEST_P(MotorPanel, ReachesTheOutputWithItsTelegrams) {
    const MotorCase& c = GetParam();
    const ui::WidgetId slider = widgets::motorSlider(c.port);
    if (c.kind < 0) {
        // Bring the slider next to its target by program (no event), then one key press: its
        // step and, when the key comes up, the end of the move, so the action runs twice.
        ui::setSliderPosition(slider, c.sliderTarget + (c.sliderTarget >= 100 ? -1 : 1));
        const uint32_t before = sim_->brick.telegramCount();
        ASSERT_TRUE(ui::testing::pressKey(
            slider, c.sliderTarget >= 100 ? ui::testing::Key::Right : ui::testing::Key::Left));
        handleQueuedEvents();
        EXPECT_EQ(sim_->brick.telegramCount() - before, c.exchanges);
    } else {
        const uint32_t before = sim_->brick.telegramCount();
        click(widgets::motorButton(c.port, c.kind));
        EXPECT_EQ(sim_->brick.telegramCount() - before, c.exchanges);
        EXPECT_EQ(ui::testing::pendingEventCount(), 0) << "moving the slider raised an event";
    }
    EXPECT_EQ(ui::sliderPosition(slider), c.sliderTarget);
    const nxtsim::OutputState output = sim_->brick.output(c.port);
    EXPECT_EQ(output.power, c.output.power);
    EXPECT_EQ(output.mode, c.output.mode);
    EXPECT_EQ(output.regulationMode, c.output.regulationMode);
    EXPECT_EQ(output.runState, c.output.runState);
    for (int other = 0; other < 3; ++other) {
        if (other != c.port) {
            EXPECT_EQ(sim_->brick.output(other).runState, 0x00) << other;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ButtonsAndSliders, MotorPanel,
    testing::Values(MotorCase{"AFullForward", 0, 0, 200, {100, 0x03, 0, 0x20}, 4},
                    MotorCase{"BCoast", 1, 1, 100, {0, 0x00, 0, 0x00}, 3},
                    MotorCase{"BBrake", 1, 2, 100, {0, 0x03, 1, 0x20}, 3},
                    MotorCase{"CFullReverse", 2, 3, 0, {-100, 0x03, 0, 0x20}, 4},
                    MotorCase{"ASliderTo150", 0, -1, 150, {50, 0x03, 0, 0x20}, 2 * 4},
                    MotorCase{"ASliderTo50", 0, -1, 50, {-50, 0x03, 0, 0x20}, 2 * 4},
                    MotorCase{"CSliderTo100Brakes", 2, -1, 100, {0, 0x03, 1, 0x20}, 2 * 3}),
    [](const testing::TestParamInfo<MotorCase>& info) { return std::string(info.param.label); });

TEST_F(AppSession, PollerShowsTheBricksPowerOnTheSliders) {
    addBrick();
    connectUsb();
    click(widgets::motorButton(2, 3));                    // C full reverse
    click(widgets::motorButton(0, 0));                    // A full forward
    ui::setSliderPosition(widgets::motorSlider(0), 120);  // a hand that moved it, without effect
    EXPECT_TRUE(waitUntil([] {
        return ui::sliderPosition(widgets::motorSlider(0)) == 200 &&
               ui::sliderPosition(widgets::motorSlider(1)) == 100 &&
               ui::sliderPosition(widgets::motorSlider(2)) == 0;
    }));
}

// Without a brick a motor button can do nothing: it is disabled, so a click moves no slider.
TEST_F(AppSession, MotorButtonsWithoutABrickAreDisabled) {
    ASSERT_TRUE(waitUntil([] { return ui::sliderPosition(widgets::motorSlider(1)) == 100; }));
    EXPECT_FALSE(ui::widgetEnabled(widgets::motorButton(1, 0)));
    click(widgets::motorButton(1, 0));
    EXPECT_EQ(ui::sliderPosition(widgets::motorSlider(1)), 100);
    SimulatedBrick& sim = addBrick();
    connectUsb();
    EXPECT_TRUE(ui::widgetEnabled(widgets::motorButton(1, 0)));
    click(widgets::motorButton(1, 0));
    EXPECT_EQ(sim.brick.output(1).power, 100);
}

std::vector<std::pair<uint16_t, uint16_t>> tones(const nxtsim::Brick& brick) {
    std::vector<std::pair<uint16_t, uint16_t>> played;
    for (const nxtsim::ToneEvent& tone : brick.toneLog())
        played.emplace_back(tone.frequencyHz, tone.durationMs);
    return played;
}

TEST_F(AppSession, ToneButtonsPlayTheirSpinFieldFor500Ms) {
    SimulatedBrick& sim = addBrick();
    connectUsb();
    click(widgets::tonePlayButton(3));
    ASSERT_TRUE(ui::testing::clickSpinArrow(widgets::toneSpinField(10), true));
    handleQueuedEvents();
    click(widgets::tonePlayButton(10));
    ASSERT_TRUE(ui::setSpinNumber(widgets::toneSpinField(1), 14000));
    ASSERT_TRUE(ui::testing::clickSpinArrow(widgets::toneSpinField(1), true));  // stays at the end
    handleQueuedEvents();
    click(widgets::tonePlayButton(1));
    EXPECT_EQ(tones(sim.brick),
              (std::vector<std::pair<uint16_t, uint16_t>>{{400, 500}, {1101, 500}, {14000, 500}}));
}

TEST_F(AppSession, TheMelodyPlaysTheTenFieldsInOrderAndReadsThemAfresh) {
    SimulatedBrick& sim = addBrick();
    connectUsb();
    click(widgets::kMelodyButton);
    std::vector<std::pair<uint16_t, uint16_t>> expected;
    for (uint16_t hz = 200; hz <= 1100; hz += 100) expected.emplace_back(hz, 200);
    // The brick raises a tone below its lowest one, 220 Hz, to that.
    expected[0].first = 220;
    EXPECT_EQ(tones(sim.brick), expected);

    ASSERT_TRUE(ui::setSpinNumber(widgets::toneSpinField(6), 2500));
    click(widgets::kMelodyButton);
    expected[5].first = 2500;
    const std::vector<std::pair<uint16_t, uint16_t>> played = tones(sim.brick);
    ASSERT_EQ(played.size(), 20u);
    EXPECT_EQ(std::vector(played.begin() + 10, played.end()), expected);
}

}  // namespace
