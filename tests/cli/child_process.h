// SPDX-License-Identifier: GPL-3.0-or-later
// Running a program as a child for a test: its stdout and stderr collected through pipes, or
// both on a pseudo-terminal when the test needs a terminal; waits are bounded and a child still
// running when the object ends is killed and reaped.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

class ChildProcess {
public:
    struct Options {
        std::vector<std::string> args;           // args[0] is the program's path
        std::map<std::string, std::string> env;  // added to the test's own environment
        std::string workDir;                     // empty: the test's
        bool onTerminal = false;                 // stdout and stderr on one pseudo-terminal
    };

    explicit ChildProcess(const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads output until the child closes it, then reaps it, all within the bound. The exit
    // code, or -1 when the child did not end normally in time (it is then killed).
    int finish(std::chrono::milliseconds bound = std::chrono::seconds(60));
    // Reads the child's stdout (or its terminal) until it holds `text`; false when it did not
    // within the bound.
    bool readUntil(const std::string& text, std::chrono::milliseconds bound = std::chrono::seconds(20));
    void kill(int signal);
    // Types the keys on the child's pseudo-terminal, as a user would (Ctrl-C is "\x03"); false
    // when the child has no terminal or the write failed.
    bool typeOnTerminal(const std::string& keys);
    pid_t pid() const { return pid_; }

    const std::string& out() const { return out_; }  // on a terminal: everything the child wrote
    const std::string& err() const { return err_; }

private:
    pid_t pid_ = -1;
    int outFd_ = -1, errFd_ = -1;
    bool reaped_ = false;
    bool onTerminal_ = false;
    std::string out_, err_;
};
