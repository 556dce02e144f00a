// SPDX-License-Identifier: GPL-3.0-or-later
// The quarvel program: its options read first (--help and --version need no display), then
// everything else is in the application library.
#include "app/lifecycle.h"
#include "ui/ui.h"

#ifndef QUARVEL_VERSION
#error "QUARVEL_VERSION must name the program's version"
#endif

int main(int argc, char** argv) {
    const ui::CommandLineResult commandLine = ui::readCommandLine(
        argc, argv, {"quarvel", QUARVEL_VERSION, "Manages a LEGO MINDSTORMS NXT brick in a window."});
    if (!commandLine.openWindow) {
        return commandLine.exitCode;
    }
    return runQuarvel();
}
