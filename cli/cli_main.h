// SPDX-License-Identifier: GPL-3.0-or-later
// quarvel-cli as a function: the command line in, the exit code out, data on `out`, messages on
// `err`. The executable is a thin wrapper over it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// `progressOnTerminal`: whether a progress bar may be drawn on `err` (both streams are terminals).
int runQuarvelCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  bool progressOnTerminal);
