// SPDX-License-Identifier: GPL-3.0-or-later
// Brick file names given as shell patterns, against a brick holding the demo files: each
// command touches exactly the files bash (nocaseglob, failglob) expands the pattern to over
// empty PC files of the same names, a pattern matching nothing exits 8 and touches nothing, and
// the wire trace shows that no user pattern ever reached the brick: every name sent is "*.*" for
// the listing or a name the brick itself listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>

#include "cli_fixture.h"
#include "support/file_bytes.h"

namespace {

using clitest::CliResult;
using clitest::CliTest;

struct PatternCase {
    const char* label;
    std::vector<std::string> args;  // the pattern is the last operand
    int exitCode;
    enum Effect { Lists, Removes, Copies, NothingChanges } effect;
};

// A failing case prints its name, not its bytes.
void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.label; }

std::set<std::string> lines(const std::string& text) {
    std::set<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.insert(line);
    return result;
}

// What bash makes of the pattern over empty files of these names; nothing when it fails.
std::optional<std::set<std::string>> shellExpansion(const std::filesystem::path& folder,
                                                    const std::vector<std::string>& names,
                                                    const std::string& pattern) {
    std::filesystem::create_directories(folder);
    for (const std::string& name : names) std::ofstream(folder / name).put('x');
    const std::filesystem::path script = folder.parent_path() / "expand.sh";
    std::ofstream(script) << "cd '" << folder.string() << "' && shopt -s nocaseglob failglob && for f in "
                          << pattern << "; do printf '%s\\n' \"$f\"; done\n";
    std::string output;
    FILE* shell = popen(("bash '" + script.string() + "' 2>/dev/null").c_str(), "r");
    if (!shell) return std::nullopt;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, shell)) output += buffer;
    if (pclose(shell) != 0) return std::nullopt;
    return lines(output);
}

// The names in the traced telegrams that carry one (system commands that open, delete or find
// a file, and the direct commands that start or play one).
std::vector<std::string> namesSent(const std::string& traceFile) {
    std::vector<std::string> names;
    std::ifstream in(traceFile);
    for (std::string line; std::getline(in, line);) {
        const size_t start = line.find(" > ");
        if (start == std::string::npos) continue;
        std::vector<uint8_t> telegram;
        std::istringstream hex(line.substr(start + 3));
        for (std::string byte; hex >> byte && byte != "<" && byte != "=";)
            telegram.push_back(static_cast<uint8_t>(std::stoi(byte, nullptr, 16)));
        if (telegram.size() < 3) continue;
        const uint8_t type = telegram[0] & 0x7F, op = telegram[1];
        size_t at = 0;
        if (type == 0x01 &&
            (op == 0x80 || op == 0x81 || op == 0x85 || op == 0x86 || (op >= 0x89 && op <= 0x8C)))
            at = 2;
        else if (type == 0x00 && op == 0x00)
            at = 2;
        else if (type == 0x00 && op == 0x02)
            at = 3;
        if (at == 0) continue;
        std::string name;
        for (size_t i = at; i < telegram.size() && telegram[i] != 0 && name.size() < 20; ++i)
            name += static_cast<char>(telegram[i]);
        names.push_back(name);
    }
    return names;
}

class CliPatterns : public CliTest, public testing::WithParamInterface<PatternCase> {};

TEST_P(CliPatterns, EachCommandTouchesWhatTheShellWouldExpand) {
    const PatternCase& c = GetParam();
    nxtsim::Brick& brick = addBrick();
    brick.addDemoFiles();
    std::vector<std::string> before;
    for (const nxtsim::FileInfo& file : brick.files()) before.push_back(file.name);
    const std::string pattern = c.args.back();
    const std::optional<std::set<std::string>> expected = shellExpansion(root_ / "shell", before, pattern);
    EXPECT_EQ(expected.has_value(), c.exitCode == 0) << pattern;

    std::filesystem::create_directory(workDir_ / "out");
    ChildProcess::Options options = cliOptions(c.args);
    const std::string trace = (root_ / "trace.txt").string();
    options.env["NXT_TRACE"] = trace;
    ChildProcess cli(options);
    const int exitCode = cli.finish();
    EXPECT_EQ(exitCode, c.exitCode) << cli.err();

    std::set<std::string> after;
    for (const nxtsim::FileInfo& file : brick.files()) after.insert(file.name);
    std::set<std::string> copied;
    for (const auto& entry : std::filesystem::directory_iterator(workDir_ / "out"))
        copied.insert(entry.path().filename().string());
    const std::set<std::string> all(before.begin(), before.end());
    if (c.exitCode != 0) {
        EXPECT_EQ(after, all);
        EXPECT_TRUE(copied.empty());
        EXPECT_EQ(cli.out(), "");
        EXPECT_NE(cli.err().find("no such file on the brick"), std::string::npos) << cli.err();
    } else {
        ASSERT_TRUE(expected);
        EXPECT_FALSE(expected->empty());
        std::set<std::string> shown = lines(cli.out());
        if (c.effect == PatternCase::Lists) {
            std::set<std::string> listed;
            for (const std::string& line : shown) listed.insert(line.substr(10));  // after the size column
            shown = listed;
        }
        EXPECT_EQ(shown, *expected);
        std::set<std::string> kept = all;
        if (c.effect == PatternCase::Removes)
            for (const std::string& name : *expected) kept.erase(name);
        EXPECT_EQ(after, kept);
        EXPECT_EQ(copied, c.effect == PatternCase::Copies ? *expected : std::set<std::string>{});
    }

    const std::vector<std::string> sent = namesSent(trace);
    EXPECT_FALSE(sent.empty());
    for (const std::string& name : sent) {
        EXPECT_NE(name, pattern);
        EXPECT_EQ(name.find('?'), std::string::npos) << name;
        EXPECT_TRUE(name == "*.*" || all.count(name)) << "sent to the brick: " << name;
    }
}

const PatternCase kPatternCases[] = {
    // The brick itself takes any name holding "*.*" for every file.
    {"RmOfTryStarDotStar", {"rm", "Try-*.*"}, 0, PatternCase::Removes},
    {"LsOfTStar", {"ls", "T*"}, 0, PatternCase::Lists},
    {"LsOfStarLightStar", {"ls", "*Light*"}, 0, PatternCase::Lists},
    {"LsIgnoresCaseAsTheBrick", {"ls", "try-*.RTM"}, 0, PatternCase::Lists},
    {"LsOfBrackets", {"ls", "[FL]*"}, 0, PatternCase::Lists},
    {"GetOfStarDotRtm", {"get", "-o", "out", "*.rtm"}, 0, PatternCase::Copies},
    {"GetOfTryStar", {"get", "-o", "out", "Try-*"}, 0, PatternCase::Copies},
    {"GetOfQuestionMarks", {"get", "-o", "out", "face???n.ric"}, 0, PatternCase::Copies},
    {"DryRunOfRmStar", {"rm", "-n", "*"}, 0, PatternCase::NothingChanges},
    {"DryRunOfGet", {"get", "--dry-run", "-o", "out", "*.rso"}, 0, PatternCase::NothingChanges},
    {"RmOfNoMatch", {"rm", "Try-*.txt"}, 8, PatternCase::NothingChanges},
    {"RmOfOneMatchAndOneMiss", {"rm", "*.rso", "Nothing*"}, 8, PatternCase::NothingChanges},
    {"GetOfNoMatch", {"get", "-o", "out", "*.xyz"}, 8, PatternCase::NothingChanges},
    {"LsOfNoMatch", {"ls", "Q*"}, 8, PatternCase::NothingChanges},
};

INSTANTIATE_TEST_SUITE_P(Cases, CliPatterns, testing::ValuesIn(kPatternCases),
                         [](const testing::TestParamInfo<PatternCase>& info) {
                             return std::string(info.param.label);
                         });

// run and play send a name too: the one the pattern matches, as the brick listed it.
TEST_F(CliTest, RunStartsTheOneProgramThePatternMatches) {
    nxtsim::Brick& brick = addBrick();
    brick.addDemoFiles();
    ChildProcess::Options options = cliOptions({"run", "try-t*"});
    const std::string trace = (root_ / "trace.txt").string();
    options.env["NXT_TRACE"] = trace;
    ChildProcess cli(options);
    EXPECT_EQ(cli.finish(), 0) << cli.err();
    EXPECT_EQ(brick.runningProgram(), std::optional<std::string>("Try-Touch.rtm"));
    for (const std::string& name : namesSent(trace))
        EXPECT_TRUE(name == "*.*" || name == "Try-Touch.rtm") << name;
    const CliResult several = run({"run", "Try-*"});
    EXPECT_EQ(several.exitCode, 2);
    EXPECT_NE(several.err.find("matches 6 files"), std::string::npos) << several.err;
}

}  // namespace
