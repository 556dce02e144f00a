// SPDX-License-Identifier: GPL-3.0-or-later
// A command-line face of the X11 probe for scripts (tools/run): on the display named by $DISPLAY,
//   quarvel_window_tool wait TITLE [SECONDS]   waits until a window with that title is shown and
//                                              prints its id
//   quarvel_window_tool close TITLE            presses that window's close box
// Exit code 0 on success, 1 when no such window appeared, 2 for bad usage or no display.
#include "x11_probe.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s wait|close TITLE [SECONDS]\n", argv[0]);
        return 2;
    }
    const std::string command = argv[1];
    const char* displayName = std::getenv("DISPLAY");
    auto display = x11probe::Display::open(displayName != nullptr ? displayName : "");
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 20;
    const auto window =
        display->waitForWindow(argv[2], std::chrono::seconds(command == "wait" ? seconds : 0));
    if (!window) {
        return 1;
    }
    if (command == "wait") {
        std::printf("0x%lx\n", *window);
        return 0;
    }
    if (command == "close") {
        return display->requestClose(*window) ? 0 : 1;
    }
    return 2;
}
