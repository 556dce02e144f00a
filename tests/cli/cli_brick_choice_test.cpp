// SPDX-License-Identifier: GPL-3.0-or-later
// quarvel-cli against a class set of simulated bricks: --brick (and QUARVEL_BRICK) open the brick
// named by resource name, brick name, address or attachment, and list tells them apart.
#include <gtest/gtest.h>

#include <ostream>

#include "cli_fixture.h"
#include "support/file_bytes.h"
#include "support/wait.h"

namespace {

using clitest::CliResult;
using clitest::CliTest;

// Runs quarvel-cli as a child process against simulated bricks and checks the brick it chose, its
// output, its exit status and what it left on the bricks. classBrick makes configurations that
// differ in name, attachment and last address byte; a test hands them to addBrick before it runs a
// command, in ascending order of address. The expectations on USB1, USB2 and brick(i) rest on that
// order. nameOfChosen serves the tests that only ask which brick was opened, run the others. One
// test starts nxt-sim as a second child instead and drives it through the shared simDir_.
nxtsim::BrickConfig classBrick(const std::string& name, uint8_t lastAddressByte,
                               nxtsim::Attachment attachment) {
    nxtsim::BrickConfig config;
    config.name = name;
    // Only the last byte varies, so 0x04 is the brick the tests name as 00:16:53:4B:4C:04 or as
    // BTH::SIM::0016534B4C04. Two bricks of one test need different bytes to stay distinguishable.
    config.btAddress = {0x00, 0x16, 0x53, 0x4B, 0x4C, lastAddressByte};
    config.attachment = attachment;
    config.passkey = "6093";  // Quarvel's default passkey
    return config;
}

class ClassSetCli : public CliTest {
protected:
    // Two bricks of each attachment, so that a choice which settles for the first USB or Bluetooth
    // brick gives a wrong name for the second. Called first in a test, it puts "Klasse 1" to
    // "Klasse 4" at brick(0) to brick(3).
    void serveFour() {
        addBrick(classBrick("Klasse 1", 0x01, nxtsim::Attachment::Usb));
        addBrick(classBrick("Klasse 2", 0x02, nxtsim::Attachment::Usb));
        addBrick(classBrick("Klasse 3", 0x03, nxtsim::Attachment::Bluetooth));
        addBrick(classBrick("Klasse 4", 0x04, nxtsim::Attachment::Bluetooth));
    }
    // The name `info` reports for the brick the arguments choose.
    std::string nameOfChosen(std::vector<std::string> args,
                             const std::map<std::string, std::string>& env = {}) {
        // The choice stays in front of the subcommand: {"--brick", "usb2"} becomes --brick usb2
        // --timeout 1 info --json.
        args.insert(args.end(), {"--timeout", "1", "info", "--json"});
        ChildProcess::Options options = cliOptions(args);
        // A map's insert keeps a key that is already there, so a variable set by cliOptions would
        // win over the one passed in here.
        options.env.insert(env.begin(), env.end());
        ChildProcess child(options);
        // finish collects both streams, so out() and err() are complete only after it. A child
        // that does not end in time gives -1 and fails the check below.
        const int exitCode = child.finish();
        EXPECT_EQ(exitCode, 0) << child.err();
        const std::string prefix = "{\"name\": \"";
        // Output without the expected start comes back whole, in parentheses: it cannot equal a
        // brick name, and the failing comparison then shows what the program printed.
        if (child.out().rfind(prefix, 0) != 0) return "(" + child.out() + child.err() + ")";
        // The prefix is 10 characters long. For "Klasse 4" the closing quote is found at 18, and
        // 18 - 10 leaves the 8 characters of the name. A name with an escaped quote would be cut
        // short; the names used here have none.
        return child.out().substr(prefix.size(), child.out().find('"', prefix.size()) - prefix.size());
    }
};

// The fault this guards against took the first simulated Bluetooth brick for any name of that
// form.
TEST_F(ClassSetCli, TheSecondOfTwoBluetoothBricksByItsResourceName) {
    // Both addresses are asked for, the later one first: a choice that ignored the address would
    // give one name twice and fail one of the two checks.
    addBrick(classBrick("Klasse 3", 0x03, nxtsim::Attachment::Bluetooth));
    addBrick(classBrick("Klasse 4", 0x04, nxtsim::Attachment::Bluetooth));
    EXPECT_EQ(nameOfChosen({"--brick", "BTH::SIM::0016534B4C04"}), "Klasse 4");
    EXPECT_EQ(nameOfChosen({"--brick", "BTH::SIM::0016534B4C03"}), "Klasse 3");
}

// One way to name a brick and the name it must lead to. The label becomes part of the test's name,
// so it must be unique in the table and hold only letters, digits and underscores.
struct Choice {
    const char* label;
    std::vector<std::string> args;
    const char* expectedName;
};

// A failing case prints its name, not its bytes.
void PrintTo(const Choice& c, std::ostream* os) { *os << c.label; }

class ClassSetChoice : public ClassSetCli, public testing::WithParamInterface<Choice> {};

// Each case gets a fixture of its own, so the four bricks are set up afresh and no pairing carries
// over from the case before.
TEST_P(ClassSetChoice, OpensTheBrickNamed) {
    serveFour();
    EXPECT_EQ(nameOfChosen(GetParam().args), GetParam().expectedName);
}

// Addresses are tried with colons and lower-case digits as well as bare and in capitals, and
// "usb2" in lower case stands for the USB2 that list prints.
const Choice kClassSetChoices[] = {
    {"FirstUsbResource", {"--brick", "USB::SIM::0016534B4C01"}, "Klasse 1"},
    {"SecondUsbResource", {"--brick", "USB::SIM::0016534B4C02"}, "Klasse 2"},
    {"FirstBluetoothResource", {"--brick", "BTH::SIM::0016534B4C03"}, "Klasse 3"},
    {"SecondBluetoothResource", {"--brick", "BTH::SIM::0016534B4C04"}, "Klasse 4"},
    {"UsbByName", {"--brick", "Klasse 2"}, "Klasse 2"},
    {"UsbByAddress", {"--brick", "00:16:53:4b:4c:01"}, "Klasse 1"},
    {"BluetoothByAddress", {"--brick", "0016534B4C04"}, "Klasse 4"},
    {"SecondUsbAsListed", {"--brick", "usb2"}, "Klasse 2"},
};

INSTANTIATE_TEST_SUITE_P(EachWay, ClassSetChoice, testing::ValuesIn(kClassSetChoices),
                         [](const testing::TestParamInfo<Choice>& info) {
                             return std::string(info.param.label);
                         });

// The option and the variable name different bricks in the second call, so the answer shows which
// of them was used; the first call has no option and leaves the choice to the variable.
TEST_F(ClassSetCli, TheEnvironmentNamesTheDefaultBrickAndTheOptionWins) {
    serveFour();
    EXPECT_EQ(nameOfChosen({}, {{"QUARVEL_BRICK", "Klasse 2"}}), "Klasse 2");
    EXPECT_EQ(nameOfChosen({"--brick", "USB1"}, {{"QUARVEL_BRICK", "Klasse 2"}}), "Klasse 1");
}

// "USB" fits two of the four bricks. The command must refuse with status 4 and give the number and
// address of both, so that the user can pick one.
TEST_F(ClassSetCli, AnAmbiguousChoiceNamesEveryCandidate) {
    serveFour();
    const CliResult result = run({"--brick", "USB", "info"});
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_NE(result.err.find("USB1 00:16:53:4B:4C:01"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("USB2 00:16:53:4B:4C:02"), std::string::npos) << result.err;
}

TEST_F(ClassSetCli, ListTellsPairedAndBusy) {
    serveFour();
    // The extra argument is what makes this brick appear as busy in the USB3 line below, without
    // its name.
    addBrick(classBrick("Klasse 5", 0x05, nxtsim::Attachment::Usb), true);
    ASSERT_EQ(run({"--brick", "BTH::SIM::0016534B4C04", "info"}).exitCode, 0);  // pairs it
    // Each run is a process of its own, so "paired" below can only come from what the info command
    // before it left behind.
    const CliResult text = run({"list", "--bluetooth", "--timeout", "1"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    // Each line is searched for with its padding, the tab before the resource name and the
    // newline, so a changed column width fails here. The order of the lines is not checked.
    EXPECT_NE(text.out.find("USB1  00:16:53:4B:4C:01 -      Klasse 1\tUSB::SIM::0016534B4C01\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("BTH   00:16:53:4B:4C:03 -      -\tBTH::SIM::0016534B4C03\n"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("BTH   00:16:53:4B:4C:04 paired -\tBTH::SIM::0016534B4C04\n"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("USB3  00:16:53:4B:4C:05 busy   -\tUSB::SIM::0016534B4C05\n"), std::string::npos)
        << text.out;
}

// One line per brick, in list order, and the file on each brick byte for byte.
TEST_F(ClassSetCli, PutOnAllBricksOverUsbAndBluetooth) {
    serveFour();
    const std::vector<uint8_t> program = testsupport::programBytes(3000, 7);
    // The command names the file without a directory, so it has to lie in the directory the child
    // works in.
    ASSERT_TRUE(testsupport::writeFileBytes(workDir_ / "prog.rxe", program));
    const CliResult result = run({"--all", "--bluetooth", "--timeout", "1", "put", "prog.rxe"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "USB1 00:16:53:4B:4C:01 \"Klasse 1\": ok\n"
              "USB2 00:16:53:4B:4C:02 \"Klasse 2\": ok\n"
              "BTH 00:16:53:4B:4C:03 \"Klasse 3\": ok\n"
              "BTH 00:16:53:4B:4C:04 \"Klasse 4\": ok\n");
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(brick(i).file("prog.rxe")) << i;
        EXPECT_EQ(brick(i).file("prog.rxe")->data, program) << i;
    }
}

TEST_F(ClassSetCli, ABrickLostMidwayFailsItsLineOnlyAndTheStatus) {
    addBrick(classBrick("Klasse 1", 0x01, nxtsim::Attachment::Usb));
    nxtsim::BrickConfig lost = classBrick("Klasse 2", 0x02, nxtsim::Attachment::Usb);
    // The limit lies inside the 3000 bytes of the program, so the link goes while the file is
    // being transferred, not before or after.
    lost.dropLinkAfterWrittenBytes = 1500;
    addBrick(lost);
    addBrick(classBrick("Klasse 3", 0x03, nxtsim::Attachment::Bluetooth));
    addBrick(classBrick("Klasse 4", 0x04, nxtsim::Attachment::Bluetooth));
    const std::vector<uint8_t> program = testsupport::programBytes(3000, 9);
    ASSERT_TRUE(testsupport::writeFileBytes(workDir_ / "prog.rxe", program));
    const CliResult result = run({"--all", "--bluetooth", "--timeout", "1", "put", "prog.rxe"});
    EXPECT_EQ(result.exitCode, 7) << result.out << result.err;  // the brick stopped answering
    // Searched for piece by piece, since only part of the failure's wording is fixed. The line of
    // "Klasse 3" is not checked here, but its file is, below.
    EXPECT_NE(result.out.find("USB1 00:16:53:4B:4C:01 \"Klasse 1\": ok\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("USB2 00:16:53:4B:4C:02 \"Klasse 2\": failed: "), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("stopped answering"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("BTH 00:16:53:4B:4C:04 \"Klasse 4\": ok\n"), std::string::npos) << result.out;
    // Bricks 2 and 3 come after the lost one in the list, so their files show that the command
    // went on past the failure.
    for (size_t i : {0u, 2u, 3u}) {
        ASSERT_TRUE(brick(i).file("prog.rxe")) << i;
        EXPECT_EQ(brick(i).file("prog.rxe")->data, program) << i;
    }
    // The half-sent program must not show up as a file on the lost brick.
    EXPECT_FALSE(brick(1).file("prog.rxe"));
}

TEST_F(ClassSetCli, ToneRunStopAndRmOnAllBricks) {
    addBrick(classBrick("Klasse 1", 0x01, nxtsim::Attachment::Usb));
    addBrick(classBrick("Klasse 2", 0x02, nxtsim::Attachment::Usb));
    for (size_t i = 0; i < 2; ++i)
        ASSERT_TRUE(brick(i).addFile("Linie.rxe", testsupport::programBytes(200, 3)));
    // The commands build on each other: run starts the file added above, stop ends it and rm
    // deletes it, each in a new process.
    EXPECT_EQ(run({"--all", "tone", "880", "100"}).exitCode, 0);
    EXPECT_EQ(run({"--all", "run", "Linie.rxe"}).exitCode, 0);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(brick(i).toneLog().size(), 1u) << i;
        EXPECT_EQ(brick(i).runningProgram(), "Linie.rxe") << i;
    }
    EXPECT_EQ(run({"--all", "stop"}).exitCode, 0);
    const CliResult removed = run({"--all", "rm", "Linie.rxe"});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_EQ(removed.out,
              "USB1 00:16:53:4B:4C:01 \"Klasse 1\": ok\nUSB2 00:16:53:4B:4C:02 \"Klasse 2\": ok\n");
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(brick(i).runningProgram(), std::nullopt) << i;
        EXPECT_FALSE(brick(i).file("Linie.rxe")) << i;
    }
}

// nxt-sim as a class set of its own: four bricks in one run, the second held by another program.
TEST_F(ClassSetCli, OneSimulatorServesAClassSet) {
    ChildProcess::Options simOptions;
    simOptions.args = {NXT_SIM_PATH, "--dir",  simDir_.string(), "--instant", "--bricks",  "4",
                       "--name",     "Klasse", "--held-brick",   "2",         "--address", "0016534B4C01"};
    // If an ASSERT below ends the test early, the destructor kills and reaps the simulator.
    ChildProcess sim(simOptions);
    // Four sockets and the held brick's mark.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        // The count is compared for equality, so simDir_ must hold nothing else. Without the wait,
        // list could run before all four bricks are there.
        return std::distance(std::filesystem::directory_iterator(simDir_),
                             std::filesystem::directory_iterator()) == 5;
    }));
    const CliResult listed = run({"list"});
    EXPECT_EQ(listed.out,
              "USB1  00:16:53:4B:4C:01 -      Klasse 1\tUSB::SIM::0016534B4C01\n"
              "USB2  00:16:53:4B:4C:02 busy   -\tUSB::SIM::0016534B4C02\n"
              "USB3  00:16:53:4B:4C:03 -      Klasse 3\tUSB::SIM::0016534B4C03\n"
              "USB4  00:16:53:4B:4C:04 -      Klasse 4\tUSB::SIM::0016534B4C04\n");
    const CliResult held = run({"--brick", "USB2", "info"});
    EXPECT_EQ(held.exitCode, 11) << held.err;
    EXPECT_NE(held.err.find("another program holds the brick"), std::string::npos) << held.err;
    // finish has to return before the directory is looked at, since the simulator removes its
    // entries while it ends. Status 0 shows that it ended by itself, as finish gives -1 for a
    // child killed by the signal.
    sim.kill(SIGTERM);
    EXPECT_EQ(sim.finish(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(simDir_));  // sockets and marks gone
}

// The passkey reaches the brick and nothing else: not the trace, not stdout or stderr.
TEST_F(ClassSetCli, ThePasskeyIsInNoTraceAndNoMessage) {
    nxtsim::BrickConfig config = classBrick("Klasse 7", 0x07, nxtsim::Attachment::Bluetooth);
    // Differs from the passkey classBrick sets, so the one in the file written below is the one
    // that fits this brick.
    config.passkey = "4711";
    addBrick(config);
    // The file ends in a newline that is not part of the brick's passkey; pairing works only if it
    // is left out.
    ASSERT_TRUE(testsupport::writeFileBytes(configDir_ / "quarvel" / "bluetooth-passkey",
                                            {'4', '7', '1', '1', '\n'}));
    ChildProcess::Options options = cliOptions({"--brick", "BTH::SIM::0016534B4C07", "-v", "info"});
    const std::string trace = (root_ / "trace.txt").string();
    options.env["NXT_TRACE"] = trace;
    ChildProcess cli(options);
    EXPECT_EQ(cli.finish(), 0) << cli.err();
    EXPECT_TRUE(brick(0).paired());
    const std::vector<uint8_t> traced = testsupport::readFileBytes(trace);
    const std::string text(traced.begin(), traced.end());
    // The searches below would also succeed on an empty trace, so it must first be shown to have
    // content.
    EXPECT_NE(text.find("sim:"), std::string::npos) << "the trace was written";
    for (const std::string& output : {text, cli.out(), cli.err()}) {
        EXPECT_EQ(output.find("4711"), std::string::npos) << output;
        // The same four characters as a hex dump would show them, byte by byte.
        EXPECT_EQ(output.find("34 37 31 31"), std::string::npos) << output;
    }
}

TEST_F(ClassSetCli, RenameRefusesAll) {
    serveFour();
    const CliResult result = run({"--all", "rename", "Klasse"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("one by one"), std::string::npos) << result.err;
    // The first brick keeps its name, so the refusal came before any renaming there.
    EXPECT_EQ(brick(0).name(), "Klasse 1");
}

}  // namespace
