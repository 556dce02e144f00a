// SPDX-License-Identifier: GPL-3.0-or-later
// fork and exec with pipes or a pseudo-terminal, and the bounded collection of output.
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What the child needs, made before the fork: the test process runs simulated bricks on threads
// of its own, and a thread may hold the allocator's lock at the moment of the fork, so the child
// must not allocate (setenv, a vector) before exec. It only calls async-signal-safe functions.
struct ExecPlan {
    std::vector<std::string> envStrings;
    std::vector<char*> envp;
    std::vector<char*> argv;
    const char* workDir = nullptr;
};

void planExec(const ChildProcess::Options& options, ExecPlan& plan) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        const bool overridden = std::any_of(options.env.begin(), options.env.end(),
                                            [&](const auto& setting) { return setting.first == name; });
        if (!overridden) plan.envStrings.emplace_back(text);
    }
    for (const auto& [name, value] : options.env) plan.envStrings.push_back(name + "=" + value);
    for (std::string& setting : plan.envStrings) plan.envp.push_back(setting.data());
    plan.envp.push_back(nullptr);
    for (const auto& arg : options.args) plan.argv.push_back(const_cast<char*>(arg.c_str()));
    plan.argv.push_back(nullptr);
    if (!options.workDir.empty()) plan.workDir = options.workDir.c_str();
}

[[noreturn]] void execChild(const ExecPlan& plan, pid_t parent) {
    // A test that dies (a sanitizer ends it at once) takes its children along: one left running
    // would hold the test's output pipe, and the test runner would wait for it.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(125);
    if (plan.workDir != nullptr && chdir(plan.workDir) != 0) _exit(126);
    execve(plan.argv[0], plan.argv.data(), plan.envp.data());
    _exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const Options& options) {
    ExecPlan plan;
    planExec(options, plan);
    const pid_t parent = getpid();
    if (options.onTerminal) {
        onTerminal_ = true;
        int master = -1;
        pid_ = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid_ == 0) execChild(plan, parent);
        outFd_ = master;
        return;
    }
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, STDIN_FILENO);
        execChild(plan, parent);
    }
    close(out[1]);
    close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) close(outFd_);
    if (errFd_ >= 0) close(errFd_);
}

void ChildProcess::kill(int signal) {
    if (pid_ > 0 && !reaped_) ::kill(pid_, signal);
}

bool ChildProcess::typeOnTerminal(const std::string& keys) {
    return onTerminal_ && outFd_ >= 0 &&
           write(outFd_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

bool ChildProcess::readUntil(const std::string& text, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (out_.find(text) == std::string::npos) {
        if (outFd_ < 0 || std::chrono::steady_clock::now() > deadline) return false;
        pollfd fd{outFd_, POLLIN, 0};
        if (poll(&fd, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(outFd_, buffer, sizeof buffer);
        if (n <= 0) return false;
        out_.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

int ChildProcess::finish(std::chrono::milliseconds bound) {
    if (pid_ <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::vector<std::pair<int*, std::string*>> open;
    if (outFd_ >= 0) open.push_back({&outFd_, &out_});
    if (errFd_ >= 0) open.push_back({&errFd_, &err_});
    while (!open.empty() && std::chrono::steady_clock::now() < deadline) {
        std::vector<pollfd> fds;
        for (auto& [fd, text] : open) fds.push_back({*fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), 100) <= 0) continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t n = read(*open[i].first, buffer, sizeof buffer);
            if (n > 0) {
                open[i].second->append(buffer, static_cast<size_t>(n));
            } else {
                // End of output (a pseudo-terminal reports EIO once the child is gone).
                close(*open[i].first);
                *open[i].first = -1;
            }
        }
        // Erased only after the loop, because fds[i] and open[i] must stay in step during it.
        std::erase_if(open, [](const auto& entry) { return *entry.first < 0; });
    }
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            // A child ended by a signal has no exit code and gives -1.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        poll(nullptr, 0, 5);
    }
    return -1;
}
