// SPDX-License-Identifier: GPL-3.0-or-later
// Failure reporting shared by the subcommands.
#include "cli_context.h"

#include <cstdio>

#include "link/link_commands.h"

// Turns the outcome of a link operation into one line on the error stream and an exit status.
// failLink starts from a bare status, classifies it and may ask the brick for a sign of life;
// failReason starts from a cause already known and does not contact the brick. Both tell their
// failure through fail, which hands back the status it was given, so a caller can report and
// return in one statement. Nothing here ends the process: the caller has to return the status
// itself.
ExitStatus fail(CliContext& context, ExitStatus status, const std::string& message) {
    context.err << "quarvel-cli: " << message << '\n';
    return status;
}

void note(CliContext& context, const std::string& message) {
    // Only quiet is looked at here and only verbose in the function below, so with both options
    // set the notes vanish and the exchange lines stay.
    if (!context.options.quiet) context.err << "quarvel-cli: " << message << '\n';
}

void verbose(CliContext& context, const std::string& message) {
    if (context.options.verbose) context.err << "quarvel-cli: " << message << '\n';
}

ExitStatus exitStatusFor(LinkFailure failure) {
    // The switch has no default, so a compiler that warns about unhandled enumerators points here
    // when LinkFailure gains one.
    switch (failure) {
        case LinkFailure::LinkLost:
            return ExitStatus::LinkLost;
        case LinkFailure::FileNotFound:
            return ExitStatus::NoSuchFile;
        case LinkFailure::NoRoom:
            return ExitStatus::BrickFull;
        case LinkFailure::Busy:
            return ExitStatus::Busy;
        case LinkFailure::Refused:
            return ExitStatus::Refused;
        case LinkFailure::Other:
            return ExitStatus::Failed;
    }
    // Reached only by a value that is none of the enumerators; it gives the function a result on
    // that path too.
    return ExitStatus::Failed;
}

ExitStatus failLink(CliContext& context, BrickHandle brick, LinkStatus status, const std::string& doing) {
    // This first classification is provisional. Unless it already says LinkLost, a positive handle
    // is tried with keepAlive, and a negative answer replaces the class: even FileNotFound is then
    // told as a lost link, with that exit status.
    LinkFailure failure = classifyLinkStatus(status);
    // Whole-file operations report no reason; a brick that no longer answers is the likeliest.
    if (failure != LinkFailure::LinkLost && brick > 0 && keepAlive(brick) < 0)
        failure = LinkFailure::LinkLost;
    switch (failure) {
        case LinkFailure::LinkLost:
            return fail(context, ExitStatus::LinkLost, doing + ": the brick stopped answering");
        case LinkFailure::FileNotFound:
            return fail(context, ExitStatus::NoSuchFile, doing + ": no such file on the brick");
        case LinkFailure::NoRoom:
            return fail(context, ExitStatus::BrickFull, doing + ": not enough room on the brick");
        case LinkFailure::Busy:
            return fail(context, ExitStatus::Busy, doing + ": the file or the brick is busy");
        case LinkFailure::Refused:
            return fail(context, ExitStatus::Refused, doing + ": the brick refused it");
        default: {
            // `doing` may already say what failed; -1 carries no more than that.
            std::string message = doing.find(':') == std::string::npos ? doing + ": failed" : doing;
            // A status of -5 adds " (status -5)" to the line, while -1 or anything above it adds
            // nothing.
            if (status < -1) message += " (status " + std::to_string(status) + ")";
            return fail(context, exitStatusFor(failure), message);
        }
    }
}

// Each cause leads to one line and one status, except None, which writes nothing and returns Ok. A
// caller may therefore pass on a reason without first testing whether there was a failure.
ExitStatus failReason(CliContext& context, const FailureReason& reason, const std::string& doing) {
    switch (reason.cause) {
        case FailureCause::None:
            return ExitStatus::Ok;
        case FailureCause::NameTooLong:
            return fail(context, ExitStatus::Refused,
                        doing + ": a brick file name has at most 19 characters");
        case FailureCause::NameNotHeld:
            return fail(context, ExitStatus::Refused,
                        doing + ": the brick cannot hold a character of the name (Windows-1252, no '*')");
        case FailureCause::NoRoom:
            return fail(context, ExitStatus::BrickFull,
                        doing + ": not enough room on the brick; delete files on it (quarvel-cli rm) first");
        case FailureCause::NoUnbrokenRoom:  // the old file is back on the brick
            return fail(context, ExitStatus::BrickFull,
                        doing + ": no unbroken room for a program: delete other files or defragment");
        case FailureCause::FileBusy:
            return fail(
                context, ExitStatus::Busy,
                doing + ": the file or the brick is busy (a running program holds it: quarvel-cli stop)");
        case FailureCause::NoSuchFile:
            return fail(context, ExitStatus::NoSuchFile, doing + ": no such file on the brick");
        case FailureCause::NoBrick:
            return fail(context, ExitStatus::NoBrick, doing + ": no brick is connected");
        case FailureCause::LinkLost:
            return fail(context, ExitStatus::LinkLost,
                        doing + ": the brick stopped answering (switched off, unplugged or out of reach)");
        case FailureCause::PcFileUnreadable:
            return fail(context, ExitStatus::PcFileError, doing + ": the PC file cannot be read whole");
        case FailureCause::PcFileUnwritable:
            return fail(context, ExitStatus::PcFileError,
                        doing + ": the PC file cannot be written (folder rights, a full disk, or its name)");
        case FailureCause::BrickRefused: {
            // A one-byte value prints as four characters, such as 0x0A, and needs five places with
            // the terminator; snprintf would cut anything longer to fit the array.
            char status[8];
            std::snprintf(status, sizeof status, "0x%02X", reason.brickStatusByte());
            return fail(context, ExitStatus::Refused,
                        doing + ": the brick refused it (status " + status + ")");
        }
        // Leaves the switch for the shared ending below, which a value outside the enumerators
        // reaches as well. That ending adds the number only below -1, as failLink does.
        case FailureCause::Other:
            break;
    }
    return fail(
        context, ExitStatus::Failed,
        doing + ": failed" + (reason.status < -1 ? " (status " + std::to_string(reason.status) + ")" : ""));
}
