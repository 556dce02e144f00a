// SPDX-License-Identifier: GPL-3.0-or-later
// The command line as shell users write it: clustered short options, -bUSB, --opt=value, --
// ending the options, help for one command both ways, and a failed write to stdout.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>

#include "cli_fixture.h"
#include "support/file_bytes.h"

namespace {

using clitest::CliResult;
using clitest::CliTest;
using testsupport::patternBytes;

// One row of the table: the arguments after the program name and what the run must give. exitCode
// is compared exactly, while out and err need only occur somewhere in their stream, so the text
// around them may change.
struct SpellingCase {
    const char* label;
    std::vector<std::string> args;
    int exitCode;
    const char* out;  // a part of stdout
    const char* err;  // a part of stderr
};

// A failing case prints its name, not its bytes.
void PrintTo(const SpellingCase& c, std::ostream* os) { *os << c.label; }

std::vector<std::string> entriesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class CliSpellings : public CliTest, public testing::WithParamInterface<SpellingCase> {};

TEST_P(CliSpellings, EachSpellingIsTakenAsTheShellToolsTakeIt) {
    const SpellingCase& c = GetParam();
    nxtsim::Brick& brick = addBrick();
    // This file has to exist so that the rows with -odd.txt differ by option parsing alone: after
    // -- the name is listed, without it the word is read as options.
    ASSERT_TRUE(brick.addFile("-odd.txt", patternBytes(10)));
    ASSERT_TRUE(brick.addFile("Notizen.txt", patternBytes(10)));
    const CliResult result = run(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
}

// Short options may share one dash, and one that takes a value swallows the rest of the word.
// "-nq" is -n and -q; "-no." is -n and -o with the value ".", a dry run that names the file;
// "-odd.txt" is -o with the value "dd.txt", hence the complaint about --output under ls. "-50" is
// taken as the motor's operand instead.
const SpellingCase kSpellings[] = {
    {"BrickGluedToItsOption", {"-bUSB", "info"}, 0, "name:", ""},
    {"BrickWithEquals", {"info", "--brick=USB"}, 0, "name:", ""},
    {"ClusteredDryRunAndQuiet", {"rm", "-nq", "*.txt"}, 0, "", ""},
    {"ClusteredWithValue", {"get", "-no.", "Notizen.txt"}, 0, "Notizen.txt\n", ""},
    {"DoubleDashEndsOptions", {"ls", "--", "-odd.txt"}, 0, "-odd.txt\n", ""},
    {"DashNameIsTakenForOptions", {"ls", "-odd.txt"}, 2, "", "--output applies to get only"},
    {"UnknownLongOption", {"ls", "--colour"}, 2, "", "unknown option --colour"},
    {"ValueToAFlag", {"ls", "--json=yes"}, 2, "", "--json: takes no value"},
    {"MissingValue", {"ls", "--brick"}, 2, "", "--brick: needs a value"},
    {"OptionForAnotherCommand", {"ls", "--watch"}, 2, "", "--watch applies to sensor, status only"},
    {"CommandHelp", {"put", "--help"}, 0, "Usage: quarvel-cli [options] put FILE...", ""},
    {"HelpCommand", {"help", "get"}, 0, "-n, --dry-run", ""},
    {"NegativeNumberIsAnOperand", {"motor", "A", "-50", "--for", "10"}, 0, "", ""},
    {"BrakeAndCoast", {"motor", "A", "50", "--brake", "--coast"}, 2, "", "exclude each other"},
    {"VerboseTellsTheExchanges", {"-v", "info"}, 0, "name:", "quarvel-cli: GET DEVICE INFO"},
    {"HelpOfNoCommand", {"help", "frob"}, 2, "", "unknown subcommand frob"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CliSpellings, testing::ValuesIn(kSpellings),
                         [](const testing::TestParamInfo<SpellingCase>& info) {
                             // GoogleTest builds the test name from the label, so a label must be
                             // unique in the table and hold only letters, digits or underscores.
                             return std::string(info.param.label);
                         });

TEST_F(CliTest, QuietDropsTheNamesOfTheFilesTouched) {
    nxtsim::Brick& brick = addBrick();
    ASSERT_TRUE(brick.addFile("Eins.txt", patternBytes(10)));
    ASSERT_TRUE(brick.addFile("Zwei.txt", patternBytes(10)));
    const CliResult loud = run({"rm", "Eins.txt"});
    EXPECT_EQ(loud.exitCode, 0) << loud.err;
    EXPECT_EQ(loud.out, "Eins.txt\n");
    const CliResult quiet = run({"rm", "-q", "Zwei.txt"});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    // Joining the two streams makes one check cover a name that merely moved to stderr.
    EXPECT_EQ(quiet.out + quiet.err, "");
    EXPECT_FALSE(brick.file("Eins.txt"));
    EXPECT_FALSE(brick.file("Zwei.txt"));
}

TEST_F(CliTest, DashIsStdinForPutAndStdoutForGet) {
    nxtsim::Brick& brick = addBrick();
    const std::vector<uint8_t> content = patternBytes(5000, 4);
    ASSERT_TRUE(testsupport::writeFileBytes(workDir_ / "source.bin", content));
    ChildProcess::Options options = cliOptions({});
    // sh -c takes the word after its script as $0, so the CLI's path needs no quoting within the
    // script. The shell starts in workDir_, where source.bin lies, and exec puts the CLI in its
    // place, so finish() gives the CLI's own exit status.
    options.args = {"/bin/sh", "-c", "exec \"$0\" put - Aus-stdin.bin < source.bin", QUARVEL_CLI_PATH};
    ChildProcess put(options);
    EXPECT_EQ(put.finish(), 0) << put.err();
    ASSERT_TRUE(brick.file("Aus-stdin.bin"));
    EXPECT_EQ(brick.file("Aus-stdin.bin")->data, content);

    // The lower-case pattern has to find Aus-stdin.bin, so matching ignores case.
    const CliResult get = run({"get", "aus-*", "-o", "-"});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(std::vector<uint8_t>(get.out.begin(), get.out.end()), content);
    EXPECT_EQ(get.err, "Aus-stdin.bin\n");  // the name, where the data does not go
    EXPECT_EQ(entriesIn(workDir_), std::vector<std::string>{"source.bin"});
    EXPECT_EQ(run({"get", "*", "-o", "-"}).exitCode, 2);  // stdout takes one file
}

TEST_F(CliTest, AFailedWriteToStdoutFailsTheCommand) {
    addBrick();
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"info"}, {"ls"}, {"--help"}, {"info", "--json"}}) {
        ChildProcess::Options options = cliOptions({});
        // /dev/full can be opened, but writes to it fail with ENOSPC. "$@" hands on the words
        // appended below, so "info" and "--json" arrive as the CLI's own arguments.
        options.args = {"/bin/sh", "-c", "exec \"$0\" \"$@\" > /dev/full", QUARVEL_CLI_PATH};
        options.args.insert(options.args.end(), command.begin(), command.end());
        ChildProcess cli(options);
        EXPECT_EQ(cli.finish(), 1) << command.front();
        EXPECT_NE(cli.err().find("writing to stdout failed"), std::string::npos) << cli.err();
    }
}

// What bash offers after the words typed, with the completion file loaded and quarvel-cli on
// the PATH, as a user's shell would have them.
std::vector<std::string> bashOffers(const ChildProcess::Options& base, const std::string& words) {
    ChildProcess::Options options = base;
    const std::string cliFolder = std::filesystem::path(QUARVEL_CLI_PATH).parent_path().string();
    options.args = {
        "/bin/bash", "-c",
        "PATH='" + cliFolder + "':$PATH; . '" BASH_COMPLETION_PATH "'; COMP_WORDS=(" + words +
            "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _quarvel_cli; printf '%s\\n' \"${COMPREPLY[@]}\""};
    ChildProcess bash(options);
    EXPECT_EQ(bash.finish(), 0) << bash.err();
    std::vector<std::string> offers;
    std::istringstream in(bash.out());
    // With an empty COMPREPLY printf still prints one empty line; skipping it leaves the list
    // empty.
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) offers.push_back(line);
    std::sort(offers.begin(), offers.end());
    return offers;
}

TEST_F(CliTest, BashCompletionOffersTheBricksFileNames) {
    nxtsim::Brick& brick = addBrick();
    ASSERT_TRUE(brick.addFile("Try-Touch.rtm", patternBytes(10)));
    ASSERT_TRUE(brick.addFile("Try-Light.rtm", patternBytes(10)));
    ASSERT_TRUE(brick.addFile("! Click.rso", patternBytes(10)));
    ASSERT_TRUE(brick.addFile("Notizen.txt", patternBytes(10)));
    // The names must come from this test's brick, so bash gets the environment that leads there.
    const ChildProcess::Options base = cliOptions({});
    EXPECT_EQ(bashOffers(base, "quarvel-cli get Try-"),
              (std::vector<std::string>{"Try-Light.rtm", "Try-Touch.rtm"}));
    EXPECT_EQ(bashOffers(base, "quarvel-cli -bUSB rm '!'"), std::vector<std::string>{"! Click.rso"});
    // The value of --brick is a word of its own here, so the completion must step over it to find
    // the subcommand play.
    EXPECT_EQ(bashOffers(base, "quarvel-cli --brick USB play !"), std::vector<std::string>{"! Click.rso"});
    // run takes one name; the second operand is offered nothing.
    EXPECT_EQ(bashOffers(base, "quarvel-cli run Notizen.txt N"), std::vector<std::string>{});
    EXPECT_EQ(bashOffers(base, "quarvel-cli sta"), (std::vector<std::string>{"status"}));
    EXPECT_EQ(bashOffers(base, "quarvel-cli sensor 1 l"),
              (std::vector<std::string>{"light-active", "light-passive"}));
    // No brick answering: nothing offered, and no message on the user's line.
    EXPECT_EQ(bashOffers(base, "quarvel-cli --brick Nobody get T"), std::vector<std::string>{});
}

}  // namespace
