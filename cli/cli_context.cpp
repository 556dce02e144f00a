// Failure reporting shared by the subcommands.
#include "cli_context.h"

#include "link/link_commands.h"

// Turns failures into one line on stderr and an exit status the caller can return as it is. Brick
// exchanges go through failLink, which classifies the link status, may probe the brick once more,
// words the message and ends in fail. Nothing here ends the program or throws on its own account,
// so a subcommand must pass the returned status on itself.
ExitStatus fail(CliContext& context, ExitStatus status, const std::string& message) {
    context.err << "quarvel-cli: " << message << '\n';
    return status;
}

void note(CliContext& context, const std::string& message) {
    context.err << "quarvel-cli: " << message << '\n';
}

ExitStatus exitStatusFor(LinkFailure failure) {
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
    // Reached only by a value outside the listed enumerators. The switch has no default, so a new
    // enumerator needs its own case or it ends up here as a general failure.
    return ExitStatus::Failed;
}

// The probe is itself an exchange with the brick. It is skipped when the link is already known to
// be lost or when no brick is open (a handle of 0 or below).
ExitStatus failLink(CliContext& context, BrickHandle brick, LinkStatus status, const std::string& doing) {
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
            // For a failure classified as Other, "tone" with -5 reads "tone: failed (status -5)",
            // and with -1 just "tone: failed".
            if (status < -1) message += " (status " + std::to_string(status) + ")";
            return fail(context, exitStatusFor(failure), message);
        }
    }
}
