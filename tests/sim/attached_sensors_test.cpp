// SPDX-License-Identifier: GPL-3.0-or-later
// What a port reads with a given sensor plugged in: the analog line of a touch sensor, an empty
// port and a digital sensor, the colour sensor's colour numbers, and the ultrasonic sensor's I2C
// register read, with the bus error of a port where no device answers.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>

#include "sim_brick.h"
#include "sim_test_support.h"

namespace {

using nxtsim::AttachedSensor;
using simtest::hex;
using namespace std::chrono_literals;

// Port 1's signal has a period of 2 s and stands at its top (1.0) 0.5 s after the start and
// again every 2 s; the tests read there, long after the type was set.
class AttachedSensorBrick {
public:
    explicit AttachedSensorBrick(AttachedSensor onPort1) {
        nxtsim::BrickConfig config;
        config.sensors[0] = onPort1;
        auto now = now_;
        config.clock = [now] { return *now; };
        brick_ = std::make_unique<nxtsim::Brick>(config);
    }
    std::vector<uint8_t> send(const std::string& telegram) {
        return brick_->handleTelegram(hex(telegram)).value();
    }
    void setTypeAtTopThenWait(uint8_t type, uint8_t mode) {
        *now_ += 500ms;
        send("00 05 00 " + simtest::toHex({type}) + " " + simtest::toHex({mode}));
        *now_ += 4000ms;
    }
    void advance(std::chrono::milliseconds by) { *now_ += by; }

private:
    std::shared_ptr<std::chrono::steady_clock::time_point> now_ =
        std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    std::unique_ptr<nxtsim::Brick> brick_;
};

struct AnalogCase {
    const char* name;
    AttachedSensor attached;
    uint8_t type, mode;
    bool valid;
    int raw, scaled;
};

// A failing case prints its name, not its bytes.
void PrintTo(const AnalogCase& c, std::ostream* os) { *os << c.name; }

class AnalogReading : public testing::TestWithParam<AnalogCase> {};

TEST_P(AnalogReading, FollowsThePluggedInSensor) {
    const AnalogCase& c = GetParam();
    AttachedSensorBrick brick(c.attached);
    brick.setTypeAtTopThenWait(c.type, c.mode);
    const std::vector<uint8_t> reply = brick.send("00 07 00");
    ASSERT_EQ(reply.size(), 16u);
    EXPECT_EQ(reply[4], c.valid ? 1 : 0);
    EXPECT_EQ(reply[8] | (reply[9] << 8), c.raw);
    EXPECT_EQ(static_cast<int16_t>(reply[12] | (reply[13] << 8)), c.scaled);
}

INSTANTIATE_TEST_SUITE_P(
    Sensors, AnalogReading,
    testing::Values(
        AnalogCase{"TouchPressed", AttachedSensor::Touch, 0x01, 0x20, true, 183, 1},
        AnalogCase{"TouchReadAsLight", AttachedSensor::Touch, 0x05, 0x80, true, 183, 82},
        AnalogCase{"EmptyPortTouchType", AttachedSensor::None, 0x01, 0x20, true, 1023, 0},
        AnalogCase{"EmptyPortLightType", AttachedSensor::None, 0x05, 0x80, true, 1023, 0},
        AnalogCase{"UltrasonicHasNoAnalogLine", AttachedSensor::Ultrasonic, 0x07, 0x80, true, 1023, 0},
        AnalogCase{"LightPercent", AttachedSensor::Light, 0x05, 0x80, true, 900, 12},
        AnalogCase{"SoundPercent", AttachedSensor::Sound, 0x08, 0x80, true, 900, 12},
        AnalogCase{"TemperatureTenthsOfADegree", AttachedSensor::Temperature, 0x02, 0xA0, true, 900, 237},
        AnalogCase{"ColourSensorShowsWhite", AttachedSensor::Color, 0x0D, 0x00, true, 900, 6},
        AnalogCase{"ColourTypeWithoutColourSensor", AttachedSensor::Light, 0x0D, 0x00, false, 0, 0},
        AnalogCase{"MatchingColour", AttachedSensor::Matching, 0x0D, 0x00, true, 900, 6},
        AnalogCase{"MatchingTouch", AttachedSensor::Matching, 0x01, 0x20, true, 183, 1}),
    [](const testing::TestParamInfo<AnalogCase>& info) { return std::string(info.param.name); });

TEST(AttachedSensor, ColourFollowsTheSignalDown) {
    AttachedSensorBrick brick(AttachedSensor::Color);
    brick.setTypeAtTopThenWait(0x0D, 0x00);
    brick.advance(1000ms);  // the signal's bottom: black
    EXPECT_EQ(brick.send("00 07 00")[12], 1);
}

struct I2cCase {
    const char* name;
    AttachedSensor attached;
    std::string write;   // LS WRITE after its opcode and port
    std::string status;  // LS GET STATUS reply after the bus time
    std::string read;    // LS READ reply
};

// A failing case prints its name, not its bytes.
void PrintTo(const I2cCase& c, std::ostream* os) { *os << c.name; }

class I2cTransaction : public testing::TestWithParam<I2cCase> {};

TEST_P(I2cTransaction, AnswersAsTheDeviceOnTheBus) {
    const I2cCase& c = GetParam();
    AttachedSensorBrick brick(c.attached);
    brick.setTypeAtTopThenWait(0x0B, 0x00);
    EXPECT_EQ(simtest::toHex(brick.send("00 0F 00 " + c.write)), "02 0F 00");
    EXPECT_EQ(simtest::toHex(brick.send("00 0E 00")), "02 0E 20 00") << "the bus needs its time";
    brick.advance(10ms);
    EXPECT_EQ(simtest::toHex(brick.send("00 0E 00")), c.status);
    EXPECT_EQ(simtest::toHex(brick.send("00 10 00")), simtest::toHex(hex(c.read)));
}

INSTANTIATE_TEST_SUITE_P(
    Sensors, I2cTransaction,
    testing::Values(
        // 10 cm plus 150 cm at the signal's top.
        I2cCase{"UltrasonicDistance", AttachedSensor::Ultrasonic, "02 01 02 42", "02 0E 00 01",
                "02 10 00 01 A0 ''/15"},
        I2cCase{"UltrasonicProductId", AttachedSensor::Ultrasonic, "02 04 02 08", "02 0E 00 04",
                "02 10 00 04 'LEGO'/16"},
        I2cCase{"WrongAddressIsNotAcknowledged", AttachedSensor::Ultrasonic, "02 01 04 42", "02 0E DD 00",
                "02 10 DD ''/17"},
        I2cCase{"EmptyPort", AttachedSensor::None, "02 01 02 42", "02 0E DD 00", "02 10 DD ''/17"},
        I2cCase{"TouchSensorIsNoI2cDevice", AttachedSensor::Touch, "02 01 02 42", "02 0E DD 00",
                "02 10 DD ''/17"}),
    [](const testing::TestParamInfo<I2cCase>& info) { return std::string(info.param.name); });

}  // namespace
