// SPDX-License-Identifier: GPL-3.0-or-later
// The subcommands. Each tells its data on stdout and its failures on stderr, and returns its
// exit status. All but list work on the brick opened for them.
#pragma once

#include <optional>
#include <string>

#include "cli_context.h"

ExitStatus listBricks(CliContext& context);
ExitStatus showInfo(CliContext& context, BrickHandle brick);
ExitStatus listModules(CliContext& context, BrickHandle brick);
ExitStatus playToneCommand(CliContext& context, BrickHandle brick);
ExitStatus renameCommand(CliContext& context, BrickHandle brick);
ExitStatus screenshotCommand(CliContext& context, BrickHandle brick);

ExitStatus listFiles(CliContext& context, BrickHandle brick);
ExitStatus putFiles(CliContext& context, BrickHandle brick);
ExitStatus getFiles(CliContext& context, BrickHandle brick);
ExitStatus removeFiles(CliContext& context, BrickHandle brick);

ExitStatus sensorCommand(CliContext& context, BrickHandle brick);
ExitStatus motorCommand(CliContext& context, BrickHandle brick);
ExitStatus playCommand(CliContext& context, BrickHandle brick);
ExitStatus messageCommand(CliContext& context, BrickHandle brick);
ExitStatus statusCommand(CliContext& context, BrickHandle brick);

ExitStatus runProgramCommand(CliContext& context, BrickHandle brick);

// Chooses its brick itself: one that runs, or one in firmware-update mode.
ExitStatus firmwareCommand(CliContext& context);
ExitStatus stopProgramCommand(CliContext& context, BrickHandle brick);

// The brick text of a name typed on the command line; nothing (and the failure told) when the
// brick's code page cannot hold it.
std::optional<std::string> brickNameOperand(CliContext& context, const std::string& utf8Name,
                                            ExitStatus* status);

// The running program's file name (brick text), nothing when none runs; a failed exchange
// gives *status.
std::optional<std::string> runningProgram(CliContext& context, BrickHandle brick, ExitStatus* status);
// Stops the running program and waits, within a bound, until the brick says none runs.
ExitStatus stopAndWait(CliContext& context, BrickHandle brick);
