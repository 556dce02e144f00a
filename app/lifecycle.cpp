// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the event loop and shut-down, in the fixed orders the program keeps. Failures are
// not examined where the program goes on regardless (startLink, icons, menus); only a missing
// display or window stops it, since no event could then ever end the loop.
#include "app/lifecycle.h"

#include "app/app_state.h"
#include "app/dispatch.h"
#include "app/interface_texts.h"
#include "app/main_window.h"
#include "app/status_poller.h"
#include "link/brick_link.h"
#include "resources/resources.h"
#include "ui/ui.h"

#include <cstdio>

StartResult startUp() {
    if (!ui::initToolkit()) {
        return StartResult::NoDisplay;
    }
    startLink();
    loadIcons();
    interfaceText(0);  // loads the table
    currentBrickHandle.store(0);
    quitFlag.store(0);
    if (!buildMainWindow()) {
        return StartResult::NoWindow;
    }
    startStatusPoller();
    return StartResult::Started;
}

void runEventLoop() {
    while (quitFlag.load() == 0) {
        dispatchEvent(ui::waitEvent());
    }
}

void shutDown() {
    // The pollers must be off the link before the driver closes under them.
    stopStatusPollers();
    stopLink();
    freeIcons();
    ui::closeMainWindow();
    ui::shutdownToolkit();
}

int runQuarvel() {
    switch (startUp()) {
        case StartResult::NoDisplay:
            std::fputs("quarvel: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are empty)\n",
                       stderr);
            return 1;
        case StartResult::NoWindow:
            std::fputs("quarvel: the main window could not be created\n", stderr);
            shutDown();
            return 1;
        case StartResult::Started:
            break;
    }
    runEventLoop();
    shutDown();
    return 0;
}
