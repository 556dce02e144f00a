// SPDX-License-Identifier: GPL-3.0-or-later
// The subcommands over programs: run and stop, and the running-program checks put relies on.
// The brick only takes a start or stop request and acts on it a moment later, so both wait,
// within a bound, until the brick reports the program running or gone. While a program runs,
// run starts no other unless --force stops the running one first.
#include "brick_listing.h"
#include "brick_text.h"
#include "cli_commands.h"
#include "link/link_programs.h"

namespace {

constexpr uint8_t kNoSuchFile = 0xC0;
constexpr int32_t kProgramStateBoundMs = 2000;

}  // namespace

std::optional<std::string> runningProgram(CliContext& context, BrickHandle brick, ExitStatus* status) {
    const CurrentProgram current = getCurrentProgramName(brick);
    if (current.status < 0) {
        *status = failLink(context, brick, current.status, "asking for the running program");
        return std::nullopt;
    }
    if (current.status != 0) return std::nullopt;
    return current.fileName;
}

ExitStatus stopAndWait(CliContext& context, BrickHandle brick) {
    const int32_t result = stopProgram(brick);
    if (result < 0) return failLink(context, brick, result, "stop");
    const CurrentProgram current = waitForProgramState(
        brick, [](const CurrentProgram& c) { return c.status == kNoActiveProgram; }, kProgramStateBoundMs);
    if (current.status < 0) return failLink(context, brick, current.status, "stop");
    if (current.status == 0)
        return fail(context, ExitStatus::Busy,
                    "stop: the program still runs: " + terminalText(utf8FromBrickText(current.fileName)));
    return ExitStatus::Ok;
}

ExitStatus runProgramCommand(CliContext& context, BrickHandle brick) {
    const std::string& operand = context.options.operands[0];
    ExitStatus status = ExitStatus::Ok;
    // The name is matched on the PC like every other; the brick is sent the name it listed.
    const std::optional<ListedFile> file = oneFileNamed(context, brick, operand, "run", &status);
    if (!file) return status;
    const std::optional<std::string> name = file->name;
    verbose(context, "START PROGRAM " + terminalText(utf8FromBrickText(*name)));
    int32_t result = startProgram(brick, *name);
    if (result == kAProgramRuns) {
        // Asked to start another, a brick would keep the running program but let go of its file.
        const std::optional<std::string> running = runningProgram(context, brick, &status);
        if (status != ExitStatus::Ok) return status;
        if (running && !context.options.force)
            return fail(context, ExitStatus::Busy,
                        "run " + operand + ": " + terminalText(utf8FromBrickText(*running)) +
                            " is running; stop it or use --force");
        if (running && (status = stopAndWait(context, brick)) != ExitStatus::Ok) return status;
        result = startProgram(brick, *name);
    }
    if (result == kAProgramRuns)
        return fail(context, ExitStatus::Busy, "run " + operand + ": another program started meanwhile");
    if (result < 0) return failLink(context, brick, result, "run " + operand);
    if (result == kNoSuchFile)
        return fail(context, ExitStatus::NoSuchFile, "run " + operand + ": no such file on the brick");
    if (result != 0)
        return fail(context, ExitStatus::Refused,
                    "run " + operand + ": the brick refused it (status " + std::to_string(result) + ")");
    const CurrentProgram current = waitForProgramState(
        brick, [](const CurrentProgram& c) { return c.status == 0; }, kProgramStateBoundMs);
    if (current.status < 0) return failLink(context, brick, current.status, "run " + operand);
    if (current.status != 0)
        return fail(
            context, ExitStatus::Failed,
            "run " + operand +
                ": the brick took the request, but no program runs (no program file, or it ended at once)");
    return ExitStatus::Ok;
}

ExitStatus stopProgramCommand(CliContext& context, BrickHandle brick) {
    verbose(context, "GET CURRENT PROGRAM NAME, STOP PROGRAM");
    const CurrentProgram current = getCurrentProgramName(brick);
    if (current.status < 0) return failLink(context, brick, current.status, "stop");
    if (current.status == kNoActiveProgram) {
        // Nothing to stop is the state asked for; scripts may stop unconditionally.
        note(context, "no program is running");
        return ExitStatus::Ok;
    }
    return stopAndWait(context, brick);
}
