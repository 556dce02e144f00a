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
    bool bluetooth = false;         // list: search over Bluetooth too
    int bluetoothSearchMs = 10000;  // --timeout, in seconds on the command line
    int scale = 1;                  // screenshot: each display pixel as scale x scale
    std::string outputDir = ".";    // get: -o DIR
    bool help = false;
    bool version = false;
};

// False with a one-line English reason in *error.
bool parseCliOptions(const std::vector<std::string>& args, CliOptions* options, std::string* error);

// A whole decimal number in min..max and nothing else; nothing otherwise.
std::optional<int> parseWholeNumber(const std::string& text, int min, int max);

// The --help text.
std::string cliUsage();
