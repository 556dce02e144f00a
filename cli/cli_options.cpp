// Parsing of quarvel-cli's command line, and its --help text.
#include "cli_options.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

// Turns the argument list into CliOptions in two stages. The loop in parseCliOptions first
// separates options from plain words, checking each option's value as it meets it. The first word
// then becomes the subcommand, and its rule in kCommands decides how many operands and whether
// --json are accepted. Both stages stop at the first mistake with a message in *error, and by then
// *options may be partly filled, so callers must not use it after a false return.
struct CommandRule {
    const char* name;
    size_t minOperands;
    size_t maxOperands;
    bool takesJson;
};

// Serves as "no upper limit" for the commands that take a list. It is still compared with the
// operand count like the other limits.
constexpr size_t kMany = 1000000;

constexpr CommandRule kCommands[] = {
    {"list", 0, 0, true},     {"info", 0, 0, true},    {"ls", 0, 1, true},       {"put", 1, kMany, false},
    {"get", 1, kMany, false}, {"rm", 1, kMany, false}, {"run", 1, 1, false},     {"stop", 0, 0, false},
    {"tone", 2, 2, false},    {"rename", 1, 1, false}, {"modules", 0, 0, false}, {"screenshot", 1, 1, false},
};

// Matches the whole name, case included. The pointer leads into the constant table, so it stays
// valid and is not to be freed.
const CommandRule* findCommand(const std::string& name) {
    for (const CommandRule& rule : kCommands)
        if (name == rule.name) return &rule;
    return nullptr;
}

}  // namespace

std::optional<int> parseWholeNumber(const std::string& text, int min, int max) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text: "12x" parses as 12 but stops at the x. A number too
    // large for int comes back as an error in ec, and from_chars takes neither leading spaces nor
    // a plus sign. Leading zeros pass, so "007" is 7.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

bool parseCliOptions(const std::vector<std::string>& args, CliOptions* options, std::string* error) {
    bool optionsEnded = false;
    // The defaults of scale and outputDir can also be typed, so the values alone cannot show
    // whether the option was given. With these flags "ls --scale 1" is refused just like "ls
    // --scale 2".
    bool scaleGiven = false, outputGiven = false;
    std::vector<std::string> words;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        // A lone "-" and an empty argument count as words. Anything else starting with a dash is
        // an option until "--" is seen, so a file called -x must be written after it: "rm -- -x".
        if (optionsEnded || option.empty() || option[0] != '-' || option == "-") {
            words.push_back(option);
            continue;
        }
        if (option == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        // Only long options take a value after "=". The split is at the first one, so
        // "--output=a=b" gives the option "--output" and the value "a=b", while "-o=a" stays whole
        // and is reported as unknown.
        if (const auto eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = option.substr(eq + 1);
            option.resize(eq);
        }
        // Prefers the value after "=", otherwise consumes the next argument by moving the loop's
        // own i forward. That argument is taken whatever it looks like: "--brick --json" names a
        // brick "--json".
        auto value = [&](std::string* out) {
            if (inlineValue) {
                *out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            *out = args[++i];
            return true;
        };
        // Returns false so that a caller can report and leave in one statement. The option name
        // has lost its "=value" part by now, giving "--scale: the factor must be 1..16".
        auto bad = [&](const std::string& what) {
            *error = option + ": " + what;
            return false;
        };
        auto flag = [&](bool* target) {
            // Refuses "--json=no" instead of reading it as switched on.
            if (inlineValue) return bad("takes no value");
            *target = true;
            return true;
        };
        std::string v;
        if (option == "--help" || option == "-h") {
            if (!flag(&options->help)) return false;
        } else if (option == "--version" || option == "-V") {
            if (!flag(&options->version)) return false;
        } else if (option == "--json") {
            if (!flag(&options->json)) return false;
        } else if (option == "--force" || option == "-f") {
            if (!flag(&options->force)) return false;
        } else if (option == "--bluetooth") {
            if (!flag(&options->bluetooth)) return false;
        } else if (option == "--brick" || option == "-b") {
            // An empty value, as in "--brick=", is refused here because an empty brick field would
            // look the same as the option not being given.
            if (!value(&v) || v.empty())
                return bad("needs a brick: a name, an address, USB, COM1..COM8 or BTH");
            options->brick = v;
        } else if (option == "--timeout") {
            if (!value(&v)) return bad("needs seconds");
            const auto seconds = parseWholeNumber(v, 1, 120);
            if (!seconds) return bad("seconds must be 1..120");
            // Converted once here: 15 seconds are stored as 15000. The upper bound of 120 keeps
            // the product far inside int.
            options->bluetoothSearchMs = *seconds * 1000;
        } else if (option == "--scale") {
            if (!value(&v)) return bad("needs a factor");
            const auto scale = parseWholeNumber(v, 1, 16);
            if (!scale) return bad("the factor must be 1..16");
            options->scale = *scale;
            scaleGiven = true;
        } else if (option == "--output" || option == "-o") {
            if (!value(&v) || v.empty()) return bad("needs a folder");
            options->outputDir = v;
            outputGiven = true;
        } else {
            *error = "unknown option " + args[i];
            return false;
        }
    }
    // Help and version need no subcommand, so they leave before those checks. The loop has run to
    // its end by then, so "--help --bogus" still fails on the unknown option.
    if (options->help || options->version) return true;
    if (words.empty()) {
        *error = "no subcommand given";
        return false;
    }
    options->command = words.front();
    options->operands.assign(words.begin() + 1, words.end());
    const CommandRule* rule = findCommand(options->command);
    if (!rule) {
        *error = "unknown subcommand " + options->command;
        return false;
    }
    const size_t count = options->operands.size();
    // Subcommands index their operands without checking, and this test is what makes that valid:
    // "tone 440" has one operand where two are required and stops here.
    if (count < rule->minOperands || count > rule->maxOperands) {
        *error = options->command + ": wrong number of operands";
        return false;
    }
    // An option that was not given passes whatever the subcommand is. The && chain below stops at
    // the first mismatch, so *error holds the first complaint.
    auto onlyFor = [&](bool given, const char* option, const char* command) {
        if (given && options->command != command) {
            *error = std::string(option) + " applies to " + command + " only";
            return false;
        }
        return true;
    };
    if (options->json && !rule->takesJson) {
        *error = "--json applies to list, info and ls only";
        return false;
    }
    return onlyFor(options->force, "--force", "put") && onlyFor(scaleGiven, "--scale", "screenshot") &&
           onlyFor(outputGiven, "--output", "get") && onlyFor(options->bluetooth, "--bluetooth", "list");
}

// The text repeats values kept elsewhere, such as the 1..16 range of --scale, the 10 second search
// default and the exit codes. A change to one of those must be made here too.
std::string cliUsage() {
    return "Usage: quarvel-cli [options] COMMAND [operands]\n"
           "Works on a LEGO MINDSTORMS NXT brick over USB, Bluetooth or a serial port.\n"
           "\n"
           "Commands:\n"
           "  list                  the bricks found: how attached, address, name\n"
           "  info                  name, versions, battery, free flash, Bluetooth address\n"
           "  ls [PATTERN]          the brick's files with their sizes (PATTERN as the brick knows\n"
           "                        them: *.*, NAME.*, *.EXT or an exact name)\n"
           "  put FILE...           copy PC files to the brick, replacing files of the same name\n"
           "  get NAME... [-o DIR]  copy brick files (names or patterns) into DIR (default .)\n"
           "  rm NAME...            delete brick files (names or patterns)\n"
           "  run NAME              start a program\n"
           "  stop                  stop the running program\n"
           "  tone HZ MS            play a tone\n"
           "  rename NAME           give the brick a new name (at most 15 characters)\n"
           "  modules               the firmware modules: name, ID, size, IO-map size\n"
           "  screenshot FILE.png   save what the brick's display shows (100 x 64 pixels)\n"
           "\n"
           "Options:\n"
           "  -b, --brick BRICK     the brick to use where more than one is found: its name, its\n"
           "                        Bluetooth address, USB, COM1..COM8, BTH (Bluetooth), or a\n"
           "                        resource name from 'list'\n"
           "      --bluetooth       list: search over Bluetooth too\n"
           "      --timeout SECONDS how long a Bluetooth search lasts (default 10)\n"
           "      --json            list, info, ls: print JSON\n"
           "  -f, --force           put: stop the running program when it is to be replaced\n"
           "  -o, --output DIR      get: the folder to copy into\n"
           "      --scale N         screenshot: N x N PNG pixels per display pixel (1..16)\n"
           "  -h, --help            show this text\n"
           "  -V, --version         show the version\n"
           "\n"
           "Exit status:\n"
           "  0 success; 1 other failure; 2 wrong command line; 3 no brick found; 4 more than one\n"
           "  brick found; 5 the brick could not be opened; 6 Bluetooth pairing failed; 7 the brick\n"
           "  stopped answering; 8 no such brick file; 9 a PC file could not be read or written;\n"
           "  10 not enough room on the brick; 11 the file or brick is busy; 12 the brick refused\n"
           "  the name or request.\n";
}
