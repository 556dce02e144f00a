// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 side of the probe, over Xlib, and the child processes it needs (Xvfb, quarvel).
#include "x11_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts child processes, runs an Xvfb server as one of them, and finds and closes windows on an X
// display by their titles. VirtualDisplay builds on ChildProcess and learns the display's name
// through a pipe; Display then opens a connection by such a name, polls the window tree for a
// title and sends the close request to the window found. Processes and connections belong to
// move-only style objects whose destructors kill or close them, so these must outlive their use.
// Opening a Display also replaces Xlib's error handler for the whole process.
extern char** environ;

namespace x11probe {

// Holds Xlib's connection, written ::Display because this namespace has a Display of its own.
// Display::open allocates it, and the Display that ends up owning it closes and deletes it.
struct X11Connection {
    ::Display* display;
};

namespace {

using Clock = std::chrono::steady_clock;

// Builds the child's environment from this process's own, with `extra` taking precedence. If
// HOME=/a is inherited and `extra` has HOME=/b, the inherited entry is left out and only HOME=/b
// remains.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Only the part before the first "=" is the name, so values may contain further "=" signs.
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& wanted : extra) {
            replaced = replaced || wanted.substr(0, wanted.find('=')) == name;
        }
        if (!replaced) {
            merged.push_back(text);
        }
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

// Makes the null-terminated pointer array that posix_spawn expects. The pointers lead into the
// strings of `texts`, so that vector must stay alive and unchanged for as long as the result is
// used.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

// Reads the UTF-8 title from _NET_WM_NAME first and falls back to the older WM_NAME through
// XFetchName. A window with neither gives an empty string.
std::string windowTitle(::Display* display, Window window) {
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so 1024 reads at most 4096 bytes of title. If the
    // property is absent, the call still succeeds but leaves no data, which is why both are
    // checked.
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &count,
                           &remaining, &data) == Success &&
        data != nullptr) {
        std::string title(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        std::string title = name;
        XFree(name);
        return title;
    }
    return {};
}

// Searches the window tree under `parent` for a viewable window with the title.
std::optional<Window> findWindow(::Display* display, Window parent, const std::string& title) {
    // Xlib fills in the root and the parent whether or not they are wanted; only the children are
    // used.
    Window root = 0;
    Window parentOfParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &parentOfParent, &children, &count) == 0) {
        return std::nullopt;
    }
    std::optional<Window> found;
    // Goes depth first and stops at the first match. The title is asked for only once the window
    // is known to be viewable.
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable && windowTitle(display, children[i]) == title) {
            found = children[i];
        } else {
            // A child that does not match is searched in turn, because window managers commonly
            // put a program's window inside a frame window of their own.
            found = findWindow(display, children[i], title);
        }
    }
    // The list of children belongs to the caller and is freed on every path that received one; a
    // window without children gives null.
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// Xlib's default handler ends the process on an error such as BadWindow. With this one the failing
// call just reports failure, and the search moves on.
int ignoreXErrors(::Display*, XErrorEvent*) {
    return 0;  // windows may vanish while the tree is walked
}

}  // namespace

// Starts argv[0] with the merged environment and returns nothing if it cannot be spawned.
// posix_spawn does not search PATH, so argv[0] must be a path to the program.
std::optional<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv,
                                                const std::vector<std::string>& extraEnvironment,
                                                bool quiet) {
    // posix_spawn takes pointers to non-const characters, so the arguments are copied. Both copies
    // live until the call has returned.
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = mergedEnvironment(extraEnvironment);
    std::vector<char*> argumentPointers = pointers(arguments);
    std::vector<char*> environmentPointers = pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output is redirected in the child only; this process keeps its own stdout and stderr.
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int result = posix_spawn(&pid, argumentPointers[0], &actions, nullptr, argumentPointers.data(),
                                   environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        return std::nullopt;
    }
    return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), reaped_(other.reaped_), signalled_(other.signalled_) {
    // With pid -1 the moved-from object neither waits for nor kills the process, which now belongs
    // to the new object alone.
    other.pid_ = -1;
}

ChildProcess::~ChildProcess() { kill(); }

// Returns the exit code if the process ends by itself within the bound. Nothing is returned on a
// timeout, after death by a signal, or when the process was reaped earlier, as the code is not
// kept for a second call; signalled_ records the signal case.
std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds bound) {
    if (pid_ <= 0) {
        return std::nullopt;
    }
    const auto deadline = Clock::now() + bound;
    while (!reaped_) {
        int status = 0;
        // WNOHANG makes this a look rather than a wait, so the deadline can be checked. It comes
        // before that check, so a bound of zero still looks once.
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            signalled_ = WIFSIGNALED(status);
            if (WIFEXITED(status)) {
                return WEXITSTATUS(status);
            }
            return std::nullopt;
        }
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        // Short naps keep the measured end of the process within a fraction of a millisecond.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return std::nullopt;
}

void ChildProcess::kill() {
    // Once reaped, the pid may be given to an unrelated process, so no signal may be sent to it
    // any more.
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        // Waits without a bound, which is short after SIGKILL, and reaps the child so that it does
        // not remain as a zombie.
        waitpid(pid_, &status, 0);
        reaped_ = true;
        signalled_ = true;
    }
}

// Starts Xvfb and waits up to about ten seconds for its display number. If the wait fails,
// `server` goes out of scope and its destructor kills the process.
std::optional<VirtualDisplay> VirtualDisplay::start(int32_t width, int32_t height) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return std::nullopt;
    }
    // Xvfb writes the display number it chose to the descriptor named by -displayfd.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // Descriptors made by pipe() stay open across the spawn, so the child can write to the same
    // descriptor number it is given here.
    std::optional<ChildProcess> server =
        ChildProcess::start({"/usr/bin/Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0",
                             screen, "-nolisten", "tcp"},
                            {}, true);
    // This process must give up its copy of the write end, or read() would never report the end of
    // the pipe if Xvfb died early.
    close(pipeEnds[1]);
    if (!server) {
        close(pipeEnds[0]);
        return std::nullopt;
    }
    std::string number;
    pollfd readable{pipeEnds[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        // Waits in steps of 100 milliseconds so that the deadline is checked again even when
        // nothing arrives.
        if (poll(&readable, 1, 100) <= 0) {
            continue;
        }
        char buffer[16];
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        number.append(buffer, static_cast<size_t>(got));
        // The number may arrive in pieces; only the newline shows that it is complete. Without it,
        // "1" could be taken for the start of "12".
        if (number.find('\n') != std::string::npos) {
            break;
        }
    }
    close(pipeEnds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
        return std::nullopt;
    }
    number.erase(number.find('\n'));
    // "99\n" becomes ":99", the form in which X clients name a local display.
    return VirtualDisplay(std::move(*server), ":" + number);
}

std::optional<Display> Display::open(const std::string& name) {
    // The handler applies to the whole process and is set before connecting, so it is in place for
    // every later request.
    XSetErrorHandler(ignoreXErrors);
    ::Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr) {
        return std::nullopt;
    }
    return Display(new X11Connection{display});
}

// The emptied pointer keeps the moved-from object's destructor from closing the connection a
// second time.
Display::Display(Display&& other) noexcept : connection_(other.connection_) { other.connection_ = nullptr; }

Display::~Display() {
    if (connection_ != nullptr) {
        XCloseDisplay(connection_->display);
        delete connection_;
    }
}

// Searches the tree from the root window again and again until the title shows or the bound has
// passed. The search comes before the time check, so a bound of zero means exactly one look.
std::optional<unsigned long> Display::waitForWindow(const std::string& title,
                                                    std::chrono::milliseconds bound) {
    ::Display* display = connection_->display;
    const auto deadline = Clock::now() + bound;
    while (true) {
        if (auto window = findWindow(display, DefaultRootWindow(display), title)) {
            return *window;
        }
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// Asks the window to close in the way a window manager does when its close box is pressed: a
// WM_PROTOCOLS message carrying WM_DELETE_WINDOW. The program decides what to do with it, so true
// means that the request was sent, not that the window is gone.
bool Display::requestClose(unsigned long window) {
    ::Display* display = connection_->display;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 means that the data is read as the longs in data.l, the first being the protocol
    // and the second the time.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window.
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    // Xlib buffers requests, and nothing here waits for a reply, so without the flush the message
    // could stay in this process.
    XFlush(display);
    return sent != 0;
}

}  // namespace x11probe
