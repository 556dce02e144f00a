// SPDX-License-Identifier: GPL-3.0-or-later
// The nxt-sim program as a user starts it: its one line on stdout, a brick on the named socket
// set up from its options, a line for each thing the brick does with --activity, a clean exit 0
// on SIGTERM or SIGINT with the socket removed, and exit 2 for a bad option. Each child is killed and reaped however a test ends.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sim_test_support.h"

#ifndef NXT_SIM_PATH
#error "NXT_SIM_PATH must name the nxt-sim executable"
#endif

namespace {

using simtest::FrameLink;
using simtest::hex;
using simtest::toHex;

// Owns one running nxt-sim child and the read ends of its stdout and stderr pipes. The constructor
// starts it, nextLine() and allStderr() read what it prints, and waitForExit() reaps it; the
// destructor kills and reaps a child that has not been reaped yet.
class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& args) {
        int out[2], err[2];
        // O_CLOEXEC makes exec drop the child's copies of the four pipe ends. The dup2 copies at 1
        // and 2 don't inherit the flag, so they survive into the program.
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        // Made before the fork: the child allocates nothing before exec.
        std::vector<char*> argv{const_cast<char*>(NXT_SIM_PATH)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            execv(NXT_SIM_PATH, argv.data());
            // Reached when execv fails. _exit skips the exit handlers and stdio buffers copied
            // from the test process, and 127 then shows up as the exit code.
            _exit(127);
        }
        // The parent must give up its write ends: while one is open, reading the pipe never
        // reports end of file and allStderr() would block for good.
        close(out[1]);
        close(err[1]);
        stdout_ = out[0];
        stderr_ = err[0];
    }
    ~SimProcess() {
        if (pid_ > 0 && !exitStatus_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(stdout_);
        close(stderr_);
    }

    // The next line on stdout, waited for up to a bound.
    std::string nextLine() {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        char c;
        // Reads byte by byte so that nothing after the newline is consumed and the next call
        // starts at the next line. The 100 ms polls let the deadline be checked while the child is
        // silent. At end of file or deadline the text so far is returned.
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{stdout_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            if (read(stdout_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line.push_back(c);
        }
        return line;
    }
    // Blocks until the child's stderr is closed, so call it after waitForExit().
    std::string allStderr() {
        std::string text;
        char buffer[512];
        ssize_t n;
        while ((n = read(stderr_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
        return text;
    }
    void signal(int number) { kill(pid_, number); }
    // The exit code, or -1 when it did not end normally within the bound.
    int waitForExit() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // WNOHANG returns 0 while the child runs. Once it returns the pid the child is reaped,
            // and the stored status keeps the destructor from signalling a pid the system may have
            // given to another process.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exitStatus_ = status;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            pollfd none{-1, 0, 0};
            poll(&none, 0, 10);  // a bounded wait between checks of the condition
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int stdout_ = -1, stderr_ = -1;
    std::optional<int> exitStatus_;
};

// Takes the path between the prefix and the next space: "nxt-sim: socket /tmp/d/a.sock pty
// /dev/pts/3" gives "/tmp/d/a.sock". Without a further space the rest of the line is the path;
// another prefix gives an empty string.
std::string socketFrom(const std::string& line) {
    const std::string prefix = "nxt-sim: socket ";
    if (line.rfind(prefix, 0) != 0) return {};
    std::string rest = line.substr(prefix.size());
    return rest.substr(0, rest.find(' '));
}

TEST(NxtSimProgram, ServesUntilSigtermThenRemovesItsSocket) {
    simtest::TempDir dir;
    SimProcess sim({"--dir", dir.path(), "--name", "Testbrick", "--firmware", "1.31", "--demo", "--address",
                    "00:16:53:01:02:03", "--no-settings-file"});
    const std::string line = sim.nextLine();
    const std::string socket = socketFrom(line);
    ASSERT_EQ(socket, dir.path() + "/usb-001653010203.sock") << line;
    auto link = FrameLink::connectUnix(socket);
    ASSERT_TRUE(link);
    // The last two bytes are the firmware version, minor first: 1F 01 is 1.31, as --firmware
    // asked.
    EXPECT_EQ(toHex(*link->exchange(hex("01 88"))), "02 88 00 7C 01 1F 01");
    auto info = link->exchange(hex("01 9B"));
    ASSERT_TRUE(info);
    // The name starts at byte 3, after 02, the opcode and the status, and ends at its zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&(*info)[3])), "Testbrick");
    EXPECT_EQ(toHex(*link->exchange(hex("01 80 '! Startup.rso'/20"))), "02 80 00 00 F4 0F 00 00");
    // --no-settings-file leaves this file out, so the status in byte 2 is 0x87, the same one that
    // ends the file listing in the next test.
    EXPECT_EQ(link->exchange(hex("01 86 'NVConfig.sys'/20"))->at(2), 0x87);

    sim.signal(SIGTERM);
    EXPECT_EQ(sim.waitForExit(), 0);
    EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST(NxtSimProgram, SigintWithPtyAndLoadedFolder) {
    simtest::TempDir dir, files;
    std::ofstream(files.path() + "/Hello.txt") << "Hallo";
    // Twenty characters leave no room for the closing zero in the 20-byte name field, and the next
    // entry is a folder despite its file-like name. Neither may turn up in the listing below.
    std::ofstream(files.path() + "/name-of-twenty-chars") << "skipped";
    std::filesystem::create_directory(files.path() + "/sub.rso");
    SimProcess sim({"--dir", dir.path(), "--bluetooth", "--pty", "--load", files.path()});
    const std::string line = sim.nextLine();
    const auto ptyAt = line.find(" pty ");
    ASSERT_NE(ptyAt, std::string::npos) << line;
    EXPECT_TRUE(std::filesystem::exists(line.substr(ptyAt + 5))) << line;
    const std::string socket = socketFrom(line);
    auto link = FrameLink::connectUnix(socket);
    ASSERT_TRUE(link);
    // Pairing has to come first, since a Bluetooth brick closes an unpaired connection at its
    // first telegram. No --passkey was given, so this is the default one.
    EXPECT_EQ(toHex(*link->exchange(hex("FE 50 '1234'"))), "FE 50 00");
    // The loaded file, then the settings file every fresh brick writes first.
    EXPECT_EQ(toHex(*link->exchange(hex("01 86 '*.*'/20"))),
              toHex(hex("02 86 00 00 'Hello.txt'/20 05 00 00 00")));
    EXPECT_EQ(toHex(*link->exchange(hex("01 87 00"))),
              toHex(hex("02 87 00 00 'NVConfig.sys'/20 06 00 00 00")));
    EXPECT_EQ(toHex(*link->exchange(hex("01 87 00"))), toHex(hex("02 87 87 00 ''/20 00 00 00 00")));

    sim.signal(SIGINT);
    EXPECT_EQ(sim.waitForExit(), 0);
    EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST(NxtSimProgram, WithActivityItTellsWhatTheBrickDoes) {
    simtest::TempDir dir;
    SimProcess sim({"--dir", dir.path(), "--activity", "--demo"});
    auto link = FrameLink::connectUnix(socketFrom(sim.nextLine()));
    ASSERT_TRUE(link);
    // Frequency and duration travel low byte first: B0 36 is 0x36B0 = 14000 and F4 01 is 0x01F4 =
    // 500, the numbers in the printed line.
    EXPECT_EQ(toHex(*link->exchange(hex("00 03 B0 36 F4 01"))), "02 03 00");
    EXPECT_EQ(sim.nextLine(), "nxt-sim: tone 14000 Hz for 500 ms");
    EXPECT_EQ(toHex(*link->exchange(hex("01 85 '! Startup.rso'/20"))),
              toHex(hex("02 85 00 '! Startup.rso'/20")));
    EXPECT_EQ(sim.nextLine(), "nxt-sim: file deleted: ! Startup.rso");
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.waitForExit(), 0);
}

TEST(NxtSimProgram, BadOptionExitsWithTwo) {
    // An unknown option, a value out of range and an option whose value is absent.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--frobnicate"}, {"--com", "0"}, {"--latency-ms"}}) {
        SimProcess sim(args);
        EXPECT_EQ(sim.waitForExit(), 2) << args[0];
        EXPECT_NE(sim.allStderr().find("nxt-sim:"), std::string::npos) << args[0];
    }
}

}  // namespace
