// SPDX-License-Identifier: GPL-3.0-or-later
// The subcommands that reach a brick's inputs, outputs, speaker and a running program's
// mailboxes, against a simulated brick: a sensor value with its unit, a motor's power read back
// by status and seen in the brick's output, a sound file played, and messages both ways between
// quarvel-cli and the simulated program.
#include <gtest/gtest.h>

#include <signal.h>

#include <ostream>
#include <regex>

#include "cli_fixture.h"
#include "support/file_bytes.h"

namespace {

using clitest::CliResult;
using clitest::CliTest;
using clitest::startProgramOn;

// Runs quarvel-cli commands against a simulated brick that lives in the test's own process, and
// checks the command's output and exit status as well as what the brick recorded. The Brick
// reference from addBrick stays in use across commands: each command is a new process, so whatever
// a later one reads back, such as a motor's power or a waiting message, was kept by the brick.
// Sensor readings are a table of cases run through one parametrised test; motors, sounds,
// mailboxes and --watch have tests of their own.
struct SensorCase {
    const char* label;
    nxtsim::AttachedSensor attached;
    std::vector<std::string> args;
    const char* line;  // a regular expression for the whole output
};

// A failing case prints its name, not its bytes.
void PrintTo(const SensorCase& c, std::ostream* os) { *os << c.label; }

class CliSensor : public CliTest, public testing::WithParamInterface<SensorCase> {};

TEST_P(CliSensor, TheValueComesWithItsUnit) {
    const SensorCase& c = GetParam();
    nxtsim::BrickConfig config;
    // The same sensor sits on all four ports, so a case is free to ask for any port.
    config.sensors = {c.attached, c.attached, c.attached, c.attached};
    addBrick(config);
    const CliResult result = run(c.args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // regex_match needs the pattern to cover the whole output, final newline included, so an extra
    // line or a missing unit fails.
    EXPECT_TRUE(std::regex_match(result.out, std::regex(c.line))) << result.out;
}

// The patterns fix the form and the unit, not the reading. In the JSON case the braces are
// escaped, as a bare brace is a repeat count in a regular expression.
const SensorCase kSensorCases[] = {
    {"Light", nxtsim::AttachedSensor::Light, {"sensor", "3", "light-active"}, "[0-9]+ %\n"},
    {"LightAsJson",
     nxtsim::AttachedSensor::Light,
     {"sensor", "1", "light-passive", "--json"},
     "\\{\"port\": 1, \"type\": \"light-passive\", \"value\": [0-9]+, \"unit\": \"%\", \"text\": \"[0-9]+ "
     "%\"\\}\n"},
    {"Touch", nxtsim::AttachedSensor::Touch, {"sensor", "2", "touch"}, "(pressed|released)\n"},
    {"Ultrasonic",
     nxtsim::AttachedSensor::Ultrasonic,
     {"sensor", "4", "ultrasonic"},
     "([0-9]+ cm|no echo)\n"},
    {"Temperature",
     nxtsim::AttachedSensor::Temperature,
     {"sensor", "1", "temperature"},
     "-?[0-9]+\\.[0-9] °C\n"},
    {"Colour",
     nxtsim::AttachedSensor::Color,
     {"sensor", "1", "color"},
     "(black|blue|green|yellow|red|white)\n"},
};

INSTANTIATE_TEST_SUITE_P(Types, CliSensor, testing::ValuesIn(kSensorCases),
                         [](const testing::TestParamInfo<SensorCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(CliTest, SensorRefusesWhatItCannotRead) {
    nxtsim::BrickConfig config;
    config.sensors = {nxtsim::AttachedSensor::None, nxtsim::AttachedSensor::None,
                      nxtsim::AttachedSensor::None, nxtsim::AttachedSensor::None};
    addBrick(config);
    // A wrong type and a wrong port are both usage errors with status 2. Port 4 is accepted
    // further down, so 5 is the first number past the end.
    const CliResult badType = run({"sensor", "1", "sonar"});
    EXPECT_EQ(badType.exitCode, 2);
    EXPECT_NE(badType.err.find("TYPE is one of touch, light-active"), std::string::npos) << badType.err;
    const CliResult badPort = run({"sensor", "5", "touch"});
    EXPECT_EQ(badPort.exitCode, 2);
    // No ultrasonic sensor: its I2C bus fails, which is told, not shown as a distance.
    const CliResult missing = run({"sensor", "4", "ultrasonic"});
    EXPECT_NE(missing.exitCode, 0);
    // Nothing on stdout, so a script that reads the value cannot take the failure for a
    // measurement.
    EXPECT_EQ(missing.out, "");
}

TEST_F(CliTest, MotorPowerIsReadBackAndStopped) {
    nxtsim::Brick& brick = addBrick();
    const CliResult run1 = run({"motor", "B", "-40"});
    EXPECT_EQ(run1.exitCode, 0) << run1.err;
    // The brick counts its outputs from 0: A is 0, B is 1, C is 2.
    EXPECT_EQ(brick.output(1).power, -40);
    EXPECT_EQ(brick.output(1).runState, 0x20);
    // A separate process asks for the power, so -40 comes from the brick and not from anything the
    // motor command remembered. A and C at 0 show that only B was set.
    const CliResult status = run({"status", "--json"});
    EXPECT_EQ(status.exitCode, 0) << status.err;
    EXPECT_NE(status.out.find("\"motorPower\": {\"A\": 0, \"B\": -40, \"C\": 0}"), std::string::npos)
        << status.out;
    EXPECT_NE(status.out.find("\"program\": null"), std::string::npos) << status.out;

    // No port is given, so all three outputs must end in the stopped state, including the two that
    // never ran.
    const CliResult stop = run({"motor", "stop", "--coast"});
    EXPECT_EQ(stop.exitCode, 0) << stop.err;
    for (int port = 0; port < 3; ++port) EXPECT_EQ(brick.output(port).runState, 0x00) << port;

    // A timed run ends with the motor braked.
    const CliResult timed = run({"motor", "a", "75", "--for", "30"});
    EXPECT_EQ(timed.exitCode, 0) << timed.err;
    EXPECT_EQ(brick.output(0).power, 0);
    // Only this one bit is tested; the other mode bits may have any value.
    EXPECT_EQ(brick.output(0).mode & 0x02, 0x02);

    EXPECT_EQ(run({"motor", "D", "10"}).exitCode, 2);
    EXPECT_EQ(run({"motor", "A", "101"}).exitCode, 2);
}

// --watch prints a line a second until a signal ends it, with the interrupt's status.
TEST_F(CliTest, WatchRunsUntilInterrupted) {
    nxtsim::BrickConfig config;
    config.sensors = {nxtsim::AttachedSensor::Light, nxtsim::AttachedSensor::Light,
                      nxtsim::AttachedSensor::Light, nxtsim::AttachedSensor::Light};
    addBrick(config);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"status", "--watch"},
                                                 {"sensor", "2", "light-active", "--watch", "--json"}}) {
        ChildProcess watch(cliOptions(args));
        // Waiting for the first line makes sure that the program is already watching when the
        // signal comes. Sent earlier, it could end the child before its own handling of SIGINT is
        // in place.
        EXPECT_TRUE(watch.readUntil("\n")) << args.front();
        watch.kill(SIGINT);
        // 130 is 128 + 2, the number of SIGINT. finish gives an exit status only for a child that
        // exits by itself and -1 for one killed by a signal, so this shows that the program caught
        // the interrupt.
        EXPECT_EQ(watch.finish(), 130) << watch.err();
        EXPECT_NE(watch.err().find("interrupted (SIGINT)"), std::string::npos) << watch.err();
    }
}

TEST_F(CliTest, PlayStartsTheSoundFileTheNameMatches) {
    nxtsim::Brick& brick = addBrick();
    brick.addDemoFiles();
    // The pattern is in lower case and must still find "! Click.rso", so matching ignores case.
    const CliResult play = run({"play", "*click*"});
    EXPECT_EQ(play.exitCode, 0) << play.err;
    ASSERT_EQ(brick.soundLog().size(), 1u);
    EXPECT_EQ(brick.soundLog()[0].fileName, "! Click.rso");
    EXPECT_FALSE(brick.soundLog()[0].loop);
    // A pattern that fits several files is refused with status 2, and a name that fits none gives
    // 8. The sound log still has one entry afterwards, so neither attempt played anything.
    const CliResult several = run({"play", "*.rso"});
    EXPECT_EQ(several.exitCode, 2);
    EXPECT_NE(several.err.find("matches 4 files"), std::string::npos) << several.err;
    EXPECT_EQ(run({"play", "Nothing.rso"}).exitCode, 8);
    EXPECT_EQ(brick.soundLog().size(), 1u);
}

TEST_F(CliTest, MessagesReachTheRunningProgramAndComeBack) {
    nxtsim::Brick& brick = addBrick();
    ASSERT_TRUE(brick.addFile("Antwort.rxe", testsupport::programBytes(300)));
    // The file is on the brick but has not been started, and a message needs a running program,
    // not just a stored one.
    const CliResult none = run({"msg", "send", "1", "Hallo"});
    EXPECT_EQ(none.exitCode, 12);
    EXPECT_NE(none.err.find("no program runs"), std::string::npos) << none.err;

    startProgramOn(brick, "Antwort.rxe");
    // The literal is split because a hex escape takes in every hex digit that follows: "\x9Fe"
    // would be read as one escape with the letter e in it.
    const CliResult sent = run({"msg", "send", "3",
                                "Gr\xC3\xBC\xC3\x9F"
                                "e an Box 3"});
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    // The text arrives in the brick's one-byte code page: C3 BC becomes FC and C3 9F becomes DF.
    EXPECT_EQ(brick.programInbox(3), std::vector<std::string>{"Gr\xFC\xDF"
                                                              "e an Box 3"});
    // Mailbox 1 was the target of the refused message, which must not turn up once a program runs.
    EXPECT_TRUE(brick.programInbox(1).empty());

    // Two messages wait in one mailbox. Each read takes the oldest and removes it, so the third
    // read finds none and ends with status 8.
    ASSERT_TRUE(brick.programSends(2, "fertig"));
    ASSERT_TRUE(brick.programSends(2, "noch eins"));
    const CliResult first = run({"msg", "read", "2"});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "fertig\n");
    const CliResult second = run({"msg", "read", "2", "--json"});
    EXPECT_EQ(second.out, "{\"mailbox\": 2, \"text\": \"noch eins\"}\n");
    const CliResult empty = run({"msg", "read", "2"});
    EXPECT_EQ(empty.exitCode, 8);
    EXPECT_NE(empty.err.find("no message in mailbox 2"), std::string::npos) << empty.err;

    // Mailbox 11 and a text of 59 characters are both refused as usage errors, although a program
    // is running.
    EXPECT_EQ(run({"msg", "send", "11", "x"}).exitCode, 2);
    EXPECT_EQ(run({"msg", "send", "1", std::string(59, 'x')}).exitCode, 2);
    const CliResult status = run({"status"});
    EXPECT_NE(status.out.find("program Antwort.rxe"), std::string::npos) << status.out;
}

}  // namespace
