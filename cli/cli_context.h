// SPDX-License-Identifier: GPL-3.0-or-later
// What every subcommand works with: the parsed options, where data and messages go, whether a
// progress bar may be drawn, and the one way a failure is told (an English line on stderr and
// the failure's exit status).
#pragma once

#include <ostream>
#include <string>

#include "cli_options.h"
#include "exit_status.h"
#include "link/link_brick_choice.h"
#include "link/link_failure.h"
#include "link/link_types.h"

struct CliContext {
    const CliOptions& options;
    std::ostream& out;
    std::ostream& err;
    bool showProgress;
};

// Writes "quarvel-cli: MESSAGE" to stderr and returns the status.
ExitStatus fail(CliContext& context, ExitStatus status, const std::string& message);
// A note on stderr that is no failure; -q silences it.
void note(CliContext& context, const std::string& message);
// With -v, one line on stderr about an exchange with the brick.
void verbose(CliContext& context, const std::string& message);

// The exit status that fits a failed link operation.
ExitStatus exitStatusFor(LinkFailure failure);
// A failure the link gave its reason for, told with what was being done and, where there is one,
// the remedy; each cause has its exit status.
ExitStatus failReason(CliContext& context, const FailureReason& reason, const std::string& doing);

// The status of a failed link operation, told with what was being done; a brick that no longer
// answers is named as the cause whatever the operation said.
ExitStatus failLink(CliContext& context, BrickHandle brick, LinkStatus status, const std::string& doing);
