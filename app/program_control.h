// SPDX-License-Identifier: GPL-3.0-or-later
// Programs on the brick: the brick file tree's context menu ("Starten" on a program file,
// "Stoppen" while a program runs; "Starten" over a running program first asks "Das Programm ...
// läuft. Anhalten und ... starten?"), and the question a Delete asks before it removes the
// running program's file, and a Download once the brick refused to replace it: the brick keeps
// that file busy while the program runs.
#pragma once

#include <cstdint>
#include <string>

#include "link/brick_link.h"

// The action of the brick file tree's context menu request: the selected item is the one
// right-clicked. UI thread.
void brickTreeContextMenu(int32_t unused);

// Before a command replaces or removes `brickFileName`: when that is the program the brick runs,
// asks "Das Programm ... läuft. Anhalten?" and on Yes stops it and waits until the brick has let
// go of it. False when the user said No: the command is then not carried out. UI thread.
bool stopProgramIfRunning(BrickHandle brick, const std::string& brickFileName);
// The same question with what came of it: no such program runs, it was stopped, or the user said
// No. For a command that asks only once the brick has refused the file as busy.
enum class ProgramStop { NotRunning, Stopped, Declined };
ProgramStop offerToStopProgram(BrickHandle brick, const std::string& brickFileName);

// A program file by its extension: .rxe, .rpg or .rtm in any case.
bool isProgramFileName(const std::string& name);
