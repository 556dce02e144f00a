// SPDX-License-Identifier: GPL-3.0-or-later
// Starting and stopping programs. START PROGRAM only asks the brick's menu to start the program,
// and a file that is no program is taken without complaint but never runs, so a start counts only
// once GET CURRENT PROGRAM NAME names it; STOP PROGRAM likewise takes effect a moment after its
// reply. Both are waited for, a short bounded time, so that the status bar and a following
// Download see the brick as it is. While a program runs, the link starts no other (the brick
// would let go of the running program's file); the user may stop it first.
#include "app/program_control.h"

#include "app/app_state.h"
#include "app/widget_ids.h"
#include "ui/ui.h"

#include "link/link_programs.h"

namespace {

constexpr int32_t kProgramStateWaitMs = 1500;

const char* const kStartItem = "Starten";
const char* const kStopItem = "Stoppen";

// Waits until the brick runs a program (`running`) or runs none; the last answer.
CurrentProgram waitForRunning(BrickHandle brick, bool running) {
    return waitForProgramState(
        brick, [running](const CurrentProgram& program) { return (program.status == 0) == running; },
        kProgramStateWaitMs);
}

void showRunningProgram(const CurrentProgram& program) {
    ui::setStatusText(statusFields::kRunningProgram, program.status == 0 ? program.fileName : std::string());
}

// Asks whether the running program is to make way for `name`, and on Yes stops it and waits until
// it has ended. False when the user said No, or the program could not be stopped.
bool stopForStart(BrickHandle brick, const std::string& name) {
    const CurrentProgram running = getCurrentProgramName(brick);
    showRunningProgram(running);
    if (running.status != 0) {
        return running.status > 0;  // it ended meanwhile
    }
    if (!ui::askYesNo("Programm l\xE4uft",
                      "Das Programm " + running.fileName + " l\xE4uft. Anhalten und " + name + " starten?")) {
        return false;
    }
    stopProgram(brick);
    const CurrentProgram after = waitForRunning(brick, false);
    showRunningProgram(after);
    return after.status > 0;
}

void startSelectedProgram(BrickHandle brick, const std::string& name) {
    int32_t status = startProgram(brick, name);
    if (status == kAProgramRuns) {
        if (!stopForStart(brick, name)) {
            return;
        }
        status = startProgram(brick, name);
    }
    const CurrentProgram program = status == 0 ? waitForRunning(brick, true) : CurrentProgram{status, {}};
    showRunningProgram(program);
    if (program.status != 0) {
        ui::showMessage("Fehlgeschlagen", "Das Programm '" + name + "' konnte nicht gestartet werden.");
    }
}

void stopRunningProgram(BrickHandle brick) {
    const int32_t status = stopProgram(brick);
    const CurrentProgram program =
        status == 0 || status == kNoActiveProgram ? waitForRunning(brick, false) : CurrentProgram{status, {}};
    showRunningProgram(program);
    if (program.status == 0 || program.status < 0) {
        ui::showMessage("Fehlgeschlagen", "Das Programm konnte nicht angehalten werden.");
    }
}

}  // namespace

bool isProgramFileName(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    const std::string extension = name.substr(dot + 1);
    return sameBrickFileName(extension, "rxe") || sameBrickFileName(extension, "rpg") ||
           sameBrickFileName(extension, "rtm");
}

void brickTreeContextMenu(int32_t /*unused*/) {
    const BrickHandle brick = currentBrickHandle.load();
    const int32_t item = ui::selectedTreeItem(widgets::kBrickFileTree);
    if (brick <= 0 || item < 0) {
        return;
    }
    const std::string name = ui::treeItemText(widgets::kBrickFileTree, item);
    const bool programFile = ui::treeItemLevel(widgets::kBrickFileTree, item) == 1 && isProgramFileName(name);
    const CurrentProgram running = getCurrentProgramName(brick);
    showRunningProgram(running);
    // One program runs at a time: while one runs, another starts only once it is stopped.
    if (running.status == 0 && programFile) {
        const int32_t chosen = ui::showPopupMenu({kStartItem, kStopItem});
        if (chosen == 0) {
            startSelectedProgram(brick, name);
        } else if (chosen == 1) {
            stopRunningProgram(brick);
        }
    } else if (running.status == 0) {
        if (ui::showPopupMenu({kStopItem}) == 0) {
            stopRunningProgram(brick);
        }
    } else if (programFile && running.status > 0) {
        if (ui::showPopupMenu({kStartItem}) == 0) {
            startSelectedProgram(brick, name);
        }
    }
}

ProgramStop offerToStopProgram(BrickHandle brick, const std::string& brickFileName) {
    const CurrentProgram running = getCurrentProgramName(brick);
    if (running.status != 0 || !sameBrickFileName(running.fileName, brickFileName)) {
        return ProgramStop::NotRunning;
    }
    if (!ui::askYesNo("Programm l\xE4uft", "Das Programm " + running.fileName + " l\xE4uft. Anhalten?")) {
        return ProgramStop::Declined;
    }
    stopProgram(brick);
    showRunningProgram(waitForRunning(brick, false));
    return ProgramStop::Stopped;
}

bool stopProgramIfRunning(BrickHandle brick, const std::string& brickFileName) {
    return offerToStopProgram(brick, brickFileName) != ProgramStop::Declined;
}
