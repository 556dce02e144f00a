// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing, --help and --version, the link's start and stop around the command, the brick
// opened for the commands that need one, and the dispatch.
#include "cli_main.h"

#include "all_bricks.h"
#include "brick_choice.h"
#include "cli_commands.h"
#include "interrupts.h"
#include "link/link_connection.h"

#include <csignal>
#include <optional>

#ifndef QUARVEL_VERSION
#error "QUARVEL_VERSION must name the program's version"
#endif

namespace {

// Carries one command line from its arguments to an exit code. runQuarvelCli parses first and
// answers help and version without starting the link; for anything else it starts the link, calls
// dispatch and stops the link again. dispatch finds the command's function in a table and calls it
// with an opened brick, or hands it to runOnAllBricks. finishOutput then turns the status into a
// number once the output is flushed, and a caught signal replaces that number.
struct CommandEntry {
    const char* name;
    BrickCommand run;
};

// The names have to match those the option parser accepts. One that parses but is neither here nor
// handled at the top of dispatch ends there as an unknown subcommand.
constexpr CommandEntry kBrickCommands[] = {
    {"info", showInfo},
    {"ls", listFiles},
    {"put", putFiles},
    {"get", getFiles},
    {"rm", removeFiles},
    {"run", runProgramCommand},
    {"stop", stopProgramCommand},
    {"tone", playToneCommand},
    {"rename", renameCommand},
    {"modules", listModules},
    {"screenshot", screenshotCommand},
    {"sensor", sensorCommand},
    {"motor", motorCommand},
    {"play", playCommand},
    {"msg", messageCommand},
    {"status", statusCommand},
};

ExitStatus dispatch(CliContext& context) {
    if (context.options.command == "list") return listBricks(context);
    if (context.options.command == "firmware") return firmwareCommand(context);
    for (const CommandEntry& entry : kBrickCommands) {
        if (context.options.command != entry.name) continue;
        // Decided before openChosenBrick, so with --all no single brick is chosen or opened here.
        if (context.options.all && takesAllBricks(entry.name)) return runOnAllBricks(context, entry.run);
        ExitStatus status = ExitStatus::Ok;
        const BrickHandle brick = openChosenBrick(context, &status);
        // Only a positive handle is an open brick; otherwise the command does not run and the
        // status openChosenBrick left is the result.
        if (brick <= 0) return status;
        return entry.run(context, brick);
    }
    return fail(context, ExitStatus::Usage, "unknown subcommand " + context.options.command);
}

// Data that never reached stdout (a full disk, a closed pipe) is a failure, whatever the command
// itself made of it.
int finishOutput(std::ostream& out, std::ostream& err, ExitStatus status) {
    // Buffered data may fail only when it is written out, so the stream's state tells nothing
    // final before the flush.
    out.flush();
    if (out) return exitCode(status);
    err << "quarvel-cli: writing to stdout failed\n";
    // A failure the command already reported keeps its own code; only Ok is turned into Failed.
    return exitCode(status == ExitStatus::Ok ? ExitStatus::Failed : status);
}

}  // namespace

int runQuarvelCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  bool progressOnTerminal) {
    CliOptions options;
    std::string error;
    if (!parseCliOptions(args, &options, &error)) {
        err << "quarvel-cli: " << error << "\nTry 'quarvel-cli --help'.\n";
        return exitCode(ExitStatus::Usage);
    }
    if (options.help || options.command == "help") {
        // "help ls" takes the topic from the operand and "ls --help" from the command; a bare
        // "help" or "--help" leaves it empty and gets the general text.
        const std::string topic = options.command == "help"
                                      ? (options.operands.empty() ? "" : options.operands[0])
                                      : options.command;
        const std::optional<std::string> usage = topic.empty() ? cliUsage() : commandUsage(topic);
        if (!usage) {
            err << "quarvel-cli: help: unknown subcommand " << topic << "\nTry 'quarvel-cli --help'.\n";
            return exitCode(ExitStatus::Usage);
        }
        out << *usage;
        return finishOutput(out, err, ExitStatus::Ok);
    }
    if (options.version) {
        out << "quarvel-cli " << QUARVEL_VERSION << '\n';
        return finishOutput(out, err, ExitStatus::Ok);
    }
    CliContext context{options, out, err, progressOnTerminal};
    // Declared before startLink and alive until the function returns, so it spans the command,
    // stopLink and the signal check at the end.
    const InterruptHandlers handlers;
    startLink();
    const ExitStatus status = dispatch(context);
    stopLink();
    const int code = finishOutput(out, err, status);
    // A signal outranks the command's own code: SIGINT, number 2, gives 130 even when the command
    // returned Ok.
    if (const int signal = interruptSignal(); signal != 0) {
        err << "quarvel-cli: interrupted ("
            << (signal == SIGINT    ? "SIGINT"
                : signal == SIGTERM ? "SIGTERM"
                                    : "SIGHUP")
            << ")\n";
        return 128 + signal;
    }
    return code;
}
