// SPDX-License-Identifier: GPL-3.0-or-later
// Driving the real quarvel program from outside, as a desktop would: a private virtual X display
// (Xvfb), a child process started on it, finding the program's window once it is mapped, and
// pressing its close box by the window manager's close message (WM_DELETE_WINDOW). Used by the
// start/close benchmark, by the test that runs the real executable and by tools/run.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace x11probe {

// A child process; killed and reaped on destruction if it is still running.
class ChildProcess {
public:
    // Starts `argv[0]` (a path) with the current environment plus `extraEnvironment`
    // ("NAME=value" entries, replacing same-named ones). nullopt when it cannot start.
    static std::optional<ChildProcess> start(const std::vector<std::string>& argv,
                                             const std::vector<std::string>& extraEnvironment, bool quiet);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ~ChildProcess();

    // The exit code once the process has ended within the bound; nullopt when it is still
    // running then, or it ended by a signal (see `endedBySignal`).
    std::optional<int> waitForExit(std::chrono::milliseconds bound);
    bool endedBySignal() const { return signalled_; }
    void kill();
    pid_t pid() const { return pid_; }

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
    bool reaped_ = false;
    bool signalled_ = false;
};

// Xvfb on a free display number, for as long as this lives.
class VirtualDisplay {
public:
    static std::optional<VirtualDisplay> start(int32_t width, int32_t height);
    VirtualDisplay(VirtualDisplay&&) noexcept = default;
    VirtualDisplay& operator=(VirtualDisplay&&) = delete;
    const std::string& name() const { return name_; }  // e.g. ":99"

private:
    VirtualDisplay(ChildProcess server, std::string name)
        : server_(std::move(server)), name_(std::move(name)) {}
    ChildProcess server_;
    std::string name_;
};

struct X11Connection;

// A connection to an X display; closed on destruction.
class Display {
public:
    static std::optional<Display> open(const std::string& name);
    Display(Display&& other) noexcept;
    Display& operator=(Display&&) = delete;
    Display(const Display&) = delete;
    ~Display();

    // The id of a viewable top-level window with that title, once one exists within the bound.
    std::optional<unsigned long> waitForWindow(const std::string& title, std::chrono::milliseconds bound);
    // Sends the window manager's close request to the window, as its close box would.
    bool requestClose(unsigned long window);

private:
    explicit Display(X11Connection* connection) : connection_(connection) {}
    X11Connection* connection_ = nullptr;
};

}  // namespace x11probe
