// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of quarvel-cli: global options (accepted before or after the subcommand),
// the subcommand and its operands. Parsing checks every value fully and which options the
// subcommand takes, so that a typo stops the command before anything reaches the brick.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CliOptions {
    std::string command;                // "list", "info", "ls", ... ; empty with --help or --version
    std::vector<std::string> operands;  // as typed (UTF-8)
    std::string brick;                  // --brick: name, address, USB, COMn, BTH or a resource name
    bool json = false;
    bool force = false;
    bool bluetooth = false;         // list, --all: search over Bluetooth too
    bool all = false;               // --all: the command on every brick found
    int bluetoothSearchMs = 10000;  // --timeout, in seconds on the command line
    int scale = 1;                  // screenshot: each display pixel as scale x scale
    std::string outputDir = ".";    // get: -o DIR, or "-" for stdout
    bool quiet = false;             // -q: no line for each file touched, no notes
    bool verbose = false;           // -v: a line on stderr for each exchange with the brick
    bool dryRun = false;            // rm, get: tell what would be touched, touch nothing
    bool watch = false;             // sensor, status: a line a second until interrupted
    std::optional<int> forMs;       // motor: run this long, then stop
    bool coast = false;             // motor: stop by letting the motor run free (default: brake)
    std::string backupDir;          // firmware: --backup DIR, the folder the saved files go under
    bool noBackup = false;          // firmware: --no-backup
    bool help = false;              // with a command: that command's help
    bool version = false;
};

// False with a one-line English reason in *error.
bool parseCliOptions(const std::vector<std::string>& args, CliOptions* options, std::string* error);

// A whole decimal number in min..max and nothing else; nothing otherwise.
std::optional<int> parseWholeNumber(const std::string& text, int min, int max);

// The --help text.
std::string cliUsage();
// The help of one subcommand; nothing for a name that is none.
std::optional<std::string> commandUsage(const std::string& command);
// The subcommands, in the order --help lists them (for completion and the help command).
std::vector<std::string> commandNames();
