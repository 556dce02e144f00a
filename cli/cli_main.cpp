// Parsing, --help and --version, the link's start and stop around the command, the brick
// opened for the commands that need one, and the dispatch.
#include "cli_main.h"

#include "brick_choice.h"
#include "cli_commands.h"
#include "link/link_connection.h"

#ifndef QUARVEL_VERSION
#error "QUARVEL_VERSION must name the program's version"
#endif

namespace {

using BrickCommand = ExitStatus (*)(CliContext&, BrickHandle);

// Runs one command line from start to finish: parse, answer --help or --version, otherwise start
// the link, dispatch and stop the link again. The table maps a subcommand name to a function that
// receives an open brick handle, while list is called without one. Every path ends in an exit code
// returned to the caller.
struct CommandEntry {
    const char* name;
    BrickCommand run;
};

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
};

ExitStatus dispatch(CliContext& context) {
    if (context.options.command == "list") return listBricks(context);
    for (const CommandEntry& entry : kBrickCommands) {
        if (context.options.command != entry.name) continue;
        ExitStatus status = ExitStatus::Ok;
        const BrickHandle brick = openChosenBrick(context, &status);
        // openChosenBrick reports through status why no brick was opened, so its value becomes the
        // exit status unchanged.
        if (brick <= 0) return status;
        return entry.run(context, brick);
    }
    // parseCliOptions has already refused names missing from kCommands, so this line answers only
    // when that table and kBrickCommands disagree. A new subcommand needs an entry in both.
    return fail(context, ExitStatus::Usage, "unknown subcommand " + context.options.command);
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
    if (options.help) {
        out << cliUsage();
        return exitCode(ExitStatus::Ok);
    }
    if (options.version) {
        out << "quarvel-cli " << QUARVEL_VERSION << '\n';
        return exitCode(ExitStatus::Ok);
    }
    // The context holds references to options and the streams, so they must outlive it.
    CliContext context{options, out, err, progressOnTerminal};
    startLink();
    const ExitStatus status = dispatch(context);
    out.flush();
    stopLink();
    return exitCode(status);
}
