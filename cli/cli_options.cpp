// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing of quarvel-cli's command line with getopt_long (clustered short options, -bUSB,
// --opt=value, -- ends the options), and the help texts. getopt_long keeps its place in
// globals of the C library; it is started afresh (optind = 0) for every parse.
#include "cli_options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

// The options a subcommand takes beyond the global ones.
enum CommandOption : unsigned {
    // Each option group has a bit of its own, so a command's permitted set and the set found on
    // the line are plain masks that parseCliOptions can compare. Options without a bit here, such
    // as --brick, --quiet and --timeout, are not tied to a command and pass that comparison with
    // any of them.
    kJson = 1u << 0,
    kForce = 1u << 1,
    kOutput = 1u << 2,
    kScale = 1u << 3,
    kDryRun = 1u << 4,
    kWatch = 1u << 5,
    kMotorStop = 1u << 6,  // --for, --brake, --coast
    kBluetooth = 1u << 7,
    kAll = 1u << 8,
    kBackup = 1u << 9,  // --backup, --no-backup
};

// One row serves both the parser and the help: the operand bounds (both inclusive) and the mask
// decide what parseCliOptions lets through, and the three texts are joined into the usage output.
// The texts are pointers to literals, so a row owns nothing.
struct CommandRule {
    const char* name;
    size_t minOperands;
    size_t maxOperands;
    unsigned takes;
    const char* synopsis;  // "ls [PATTERN...]"
    const char* summary;   // one line for --help
    const char* details;   // more lines for `help CMD`, each ending in '\n'; may be empty
};

// Stands for "no upper limit" in the table, so the check of the operand count needs no special
// case.
constexpr size_t kMany = 1000000;

// The order of the rows is the order in which the help, commandNames and the "applies to" errors
// show the commands. Only the number of operands is ruled here; what they mean, such as a port or
// a power, is not checked by the parser.
constexpr CommandRule kCommands[] = {
    {"list", 0, 0, kJson | kBluetooth, "list", "the bricks found: how attached, address, name",
     "  --bluetooth searches over Bluetooth too (for --timeout seconds).\n"},
    {"info", 0, 0, kJson, "info", "name, versions, battery, free flash, Bluetooth address", ""},
    {"ls", 0, kMany, kJson, "ls [PATTERN...]", "the brick's files with their sizes",
     "  PATTERN is matched as a shell matches file names (*, ?, [...]), without regard to\n"
     "  ASCII case, as the brick compares names.\n"},
    {"put", 1, kMany, kForce | kAll | kBluetooth, "put FILE...",
     "copy PC files to the brick, replacing files of the same name",
     "  put - NAME copies stdin to the brick file NAME.\n"
     "  -f, --force stops the running program when it is to be replaced.\n"},
    {"get", 1, kMany, kOutput | kDryRun, "get NAME... [-o DIR]",
     "copy brick files (names or patterns) into DIR (default .)",
     "  -o - writes the one matching file to stdout.\n"
     "  -n, --dry-run tells the files that would be copied and copies nothing.\n"},
    {"rm", 1, kMany, kDryRun | kAll | kBluetooth, "rm NAME...", "delete brick files (names or patterns)",
     "  -n, --dry-run tells the files that would be deleted and deletes nothing.\n"},
    {"run", 1, 1, kForce | kAll | kBluetooth, "run NAME",
     "start a program (while another runs, only with --force)",
     "  -f, --force stops the running program first; without it, run is busy while one runs.\n"},
    {"stop", 0, 0, kAll | kBluetooth, "stop", "stop the running program", ""},
    {"tone", 2, 2, kAll | kBluetooth, "tone HZ MS", "play a tone", ""},
    {"play", 1, 1, 0, "play NAME", "play a sound file (.rso) on the brick", ""},
    {"sensor", 2, 2, kJson | kWatch, "sensor PORT TYPE", "read a sensor (PORT 1..4)",
     "  TYPE: touch, light-active, light-passive, sound-db, sound-dba, ultrasonic, color,\n"
     "  temperature. --watch prints a line a second until interrupted.\n"},
    {"motor", 1, 2, kMotorStop, "motor PORT POWER | motor stop [PORT]",
     "run a motor (PORT A, B or C; POWER -100..100), or stop it (all three)",
     "  --for MS stops the motor after MS milliseconds; it stops braked, or running free\n"
     "  with --coast (--brake is the default). motor stop brakes or, with --coast, lets\n"
     "  the motors run free.\n"},
    {"msg", 2, 3, kJson, "msg send BOX TEXT | msg read BOX",
     "send a message to a running program's mailbox (1..10), or read its answer",
     "  msg read BOX takes the oldest message the program sent to mailbox BOX; it fails\n"
     "  with status 8 when there is none.\n"},
    {"status", 0, 0, kJson | kWatch, "status",
     "name, firmware, battery, free flash, running program, motor powers",
     "  --watch prints a line a second until interrupted.\n"},
    {"rename", 1, 1, 0, "rename NAME", "give the brick a new name (at most 15 characters)", ""},
    {"modules", 0, 0, 0, "modules", "the firmware modules: name, ID, size, IO-map size", ""},
    {"screenshot", 1, 1, kScale, "screenshot FILE.png", "save what the brick's display shows (100 x 64)",
     "  FILE - writes the PNG to stdout. --scale N draws each pixel as N x N (1..16).\n"},
    {"firmware", 1, 1, kBackup, "firmware FILE", "write a firmware image to the brick (erases its files)",
     "  The brick's files are saved first into a new folder <name>-<date> under\n"
     "  ~/NXT-Sicherung (--backup DIR: under DIR; --no-backup: not saved) and put back\n"
     "  afterwards, but NVConfig.sys, which the new firmware writes itself. A brick in\n"
     "  firmware-update mode (it ticks, USB 03eb:6124) is written as it is. Over USB only.\n"
     "  Exit status 13: FILE is no firmware (nothing sent); 14: the write stopped (the\n"
     "  brick ticks and can be written again); 15: the brick did not come back; 16: not\n"
     "  every saved file went back (they stay in the backup folder).\n"},
    {"help", 0, 1, 0, "help [COMMAND]", "show this text, or a command's help", ""},
};

// The match is exact and respects case. The pointer leads into the constant table and stays valid
// for the whole run; nullptr means there is no such command.
const CommandRule* findCommand(const std::string& name) {
    for (const CommandRule& rule : kCommands)
        if (name == rule.name) return &rule;
    return nullptr;
}

enum LongOnly : int {
    // Numbering starts above any character code, so these values cannot collide with the short
    // option letters, nor with the ':' and '?' that getopt_long returns for errors.
    kOptJson = 1000,
    kOptBluetooth,
    kOptTimeout,
    kOptScale,
    kOptWatch,
    kOptFor,
    kOptBrake,
    kOptCoast,
    kOptAll,
    kOptBackup,
    kOptNoBackup,
};

// The leading ':' makes getopt_long return ':' for a missing value instead of '?', which lets the
// two errors be worded apart. A ':' after a letter, as with b and o, means that option takes a
// value.
constexpr const char kShortOptions[] = ":b:fo:nqvhV";

// With a null third field getopt_long returns the fourth, so --force and -f arrive at the same
// case of the switch. The row of zeros ends the table for getopt_long, which is given no count.
const option kLongOptions[] = {
    {"brick", required_argument, nullptr, 'b'},
    {"force", no_argument, nullptr, 'f'},
    {"output", required_argument, nullptr, 'o'},
    {"dry-run", no_argument, nullptr, 'n'},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"json", no_argument, nullptr, kOptJson},
    {"bluetooth", no_argument, nullptr, kOptBluetooth},
    {"timeout", required_argument, nullptr, kOptTimeout},
    {"scale", required_argument, nullptr, kOptScale},
    {"watch", no_argument, nullptr, kOptWatch},
    {"for", required_argument, nullptr, kOptFor},
    {"brake", no_argument, nullptr, kOptBrake},
    {"coast", no_argument, nullptr, kOptCoast},
    {"all", no_argument, nullptr, kOptAll},
    {"backup", required_argument, nullptr, kOptBackup},
    {"no-backup", no_argument, nullptr, kOptNoBackup},
    {nullptr, 0, nullptr, 0},
};

// getopt_long would take "-50" (a motor's reverse power) for the options -5 and -0: a word that
// is a negative number is hidden behind this mark while options are parsed, and shown again after.
constexpr char kNumberMark = '\x01';

// A lone "-" is left out by the size test, because it is an operand or value of its own (stdin or
// stdout). "-50" qualifies; "-5x" and "-1.5" do not and are read as options.
bool isNegativeNumber(const std::string& word) {
    return word.size() > 1 && word[0] == '-' &&
           std::all_of(word.begin() + 1, word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Takes the mark off only when a negative number follows it, so any other word that happens to
// begin with that character comes back as it was typed.
std::string unmarked(const char* text) {
    const std::string word = text;
    if (!word.empty() && word[0] == kNumberMark && isNegativeNumber(word.substr(1))) return word.substr(1);
    return word;
}

}  // namespace

// The whole text has to be the number: from_chars takes no leading blank or plus sign, "12x" stops
// short of the end, and a value too large for int sets ec. The bounds are inclusive, so with 1 and
// 120 the text "120" gives 120 and "121" gives nothing.
std::optional<int> parseWholeNumber(const std::string& text, int min, int max) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

// Fills *options as it reads, then checks what was found against the command's row. On false,
// *error holds the message and *options may be half filled, so the caller must not use it.
// Conflicts between options are tested before the command is known, the operand count and foreign
// options after.
bool parseCliOptions(const std::vector<std::string>& args, CliOptions* options, std::string* error) {
    // getopt_long begins at index 1 and takes the first word for the program's name, so that place
    // has to be filled.
    std::vector<std::string> words{"quarvel-cli"};
    for (const std::string& arg : args) words.push_back(isNegativeNumber(arg) ? kNumberMark + arg : arg);
    std::vector<char*> argv;
    // These pointers lead into the strings of words, which must not grow or be changed from here
    // on: a reallocation could move the characters. getopt_long may reorder the pointers in argv,
    // but the strings stay where they are.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    // Collects the groups seen on the line. They can be judged only after the loop, since an
    // option may stand before its command, as in "--json ls".
    unsigned given = 0;
    // Braking is the default, so --brake sets nothing in the options; it is remembered here only
    // to notice a clash with --coast.
    bool brakeGiven = false;
    optind = 0;  // a fresh start, also of getopt's own state
    // Keeps getopt_long from printing messages of its own; errors leave this function only through
    // *error.
    opterr = 0;
    while (true) {
        // Set afresh each round because getopt_long writes it only for a long option. A value left
        // from an earlier round would make a later short option appear under the wrong name.
        int longIndex = -1;
        const int code = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, &longIndex);
        if (code == -1) break;
        // optarg is null for an option without a value, and a std::string must not be built from
        // null. The mark comes off here too, so "-o -5" yields the folder "-5".
        const std::string value = optarg ? unmarked(optarg) : std::string();
        // Names the option in the form that was used, --output or -o; after an abbreviation such
        // as --out it shows the full name from the table.
        const std::string shown = longIndex >= 0 ? std::string("--") + kLongOptions[longIndex].name
                                                 : std::string("-") + static_cast<char>(code);
        // Returns false so that a case can set the message and leave the parser in one statement.
        auto bad = [&](const std::string& what) {
            *error = shown + ": " + what;
            return false;
        };
        switch (code) {
            case 'b':
                // "--brick=" does supply a value, an empty one, which would afterwards look the
                // same as no --brick at all.
                if (value.empty()) return bad("needs a brick: a name, an address, USB, COM1..COM8 or BTH");
                options->brick = value;
                break;
            case 'f':
                options->force = true;
                given |= kForce;
                break;
            case 'o':
                if (value.empty()) return bad("needs a folder");
                options->outputDir = value;
                given |= kOutput;
                break;
            case 'n':
                options->dryRun = true;
                given |= kDryRun;
                break;
            case 'q':
                options->quiet = true;
                break;
            case 'v':
                options->verbose = true;
                break;
            case 'h':
                options->help = true;
                break;
            case 'V':
                options->version = true;
                break;
            case kOptJson:
                options->json = true;
                given |= kJson;
                break;
            case kOptBluetooth:
                options->bluetooth = true;
                given |= kBluetooth;
                break;
            case kOptTimeout: {
                // Given in seconds but kept in milliseconds: 10 becomes 10000, and the upper bound
                // keeps the product at 120000 or less.
                const auto seconds = parseWholeNumber(value, 1, 120);
                if (!seconds) return bad("seconds must be 1..120");
                options->bluetoothSearchMs = *seconds * 1000;
                break;
            }
            case kOptScale: {
                const auto scale = parseWholeNumber(value, 1, 16);
                if (!scale) return bad("the factor must be 1..16");
                options->scale = *scale;
                given |= kScale;
                break;
            }
            case kOptWatch:
                options->watch = true;
                given |= kWatch;
                break;
            case kOptFor: {
                // The optional result is stored first and tested after. Refused text leaves forMs
                // empty, the same state as without --for, but the parse fails then. The upper
                // bound is one hour.
                options->forMs = parseWholeNumber(value, 1, 3600000);
                if (!options->forMs) return bad("milliseconds must be 1..3600000");
                given |= kMotorStop;
                break;
            }
            case kOptBrake:
                brakeGiven = true;
                given |= kMotorStop;
                break;
            case kOptCoast:
                options->coast = true;
                given |= kMotorStop;
                break;
            case kOptAll:
                options->all = true;
                given |= kAll;
                break;
            case kOptBackup:
                if (value.empty()) return bad("needs a folder");
                options->backupDir = value;
                given |= kBackup;
                break;
            case kOptNoBackup:
                // Shares its bit with --backup, so both are refused alike for other commands; that
                // they exclude each other is tested after the loop.
                options->noBackup = true;
                given |= kBackup;
                break;
            case ':': {
                // At a missing value the word just consumed is the one before optind. A long
                // option is shown as typed; for a short one optopt holds the letter, so "-vb" at
                // the end of the line is reported as -b.
                const std::string word = unmarked(argv[optind - 1]);
                *error = (word.rfind("--", 0) == 0 ? word.substr(0, word.find('='))
                                                   : "-" + std::string(1, static_cast<char>(optopt))) +
                         ": needs a value";
                return false;
            }
            default: {
                // getopt_long tells an unknown short option by optopt; a long one only by the
                // word it stopped at, which also shows a value given to an option that takes none.
                const std::string word = unmarked(argv[optind - 1]);
                if (word.rfind("--", 0) == 0) {
                    // For "--json=1" the '=' is at index 6, so four characters are taken and the
                    // name is "json". Without '=' the count is far beyond the word's end and
                    // substr takes all that is left.
                    const std::string name = word.substr(2, word.find('=') - 2);
                    // The name is tested for null first, because the closing row of the table has
                    // none and comparing a string with null is undefined.
                    const bool known = std::any_of(std::begin(kLongOptions), std::end(kLongOptions),
                                                   [&](const option& o) { return o.name && name == o.name; });
                    *error = known && word.find('=') != std::string::npos ? "--" + name + ": takes no value"
                                                                          : "unknown option " + word;
                } else {
                    *error = "unknown option -" + std::string(1, static_cast<char>(optopt));
                }
                return false;
            }
        }
    }
    // An empty brick means the option was not given, which holds because an empty value was
    // refused above.
    if (options->all && !options->brick.empty()) {
        *error = "--all and --brick exclude each other";
        return false;
    }
    if (options->noBackup && !options->backupDir.empty()) {
        *error = "--backup and --no-backup exclude each other";
        return false;
    }
    // Tested after the loop so that the order of the two on the line makes no difference.
    if (brakeGiven && options->coast) {
        *error = "--brake and --coast exclude each other";
        return false;
    }
    std::vector<std::string> operands;
    // GNU getopt_long by default moves words that are no options behind the options, so "get a.rxe
    // -o dir" leaves "get" and "a.rxe" here. A hidden number becomes readable again: "motor B -50"
    // ends with "-50".
    for (int i = optind; i < argc; ++i) operands.push_back(unmarked(argv[static_cast<size_t>(i)]));

    // --version needs no command. When --help is given too, parsing goes on, because the caller
    // looks at help first.
    if (options->version && !options->help) return true;
    if (operands.empty()) {
        // Leaves the command empty, which the caller answers with the general help.
        if (options->help) return true;
        *error = "no subcommand given";
        return false;
    }
    options->command = operands.front();
    options->operands.assign(operands.begin() + 1, operands.end());
    const CommandRule* rule = findCommand(options->command);
    // Comes before the test of help below, so an unknown word followed by --help is an error and
    // not a request for the general text.
    if (!rule) {
        *error = "unknown subcommand " + options->command;
        return false;
    }
    // `CMD --help` is `help CMD`; what else is on the line does not matter then.
    if (options->help) return true;
    const size_t count = options->operands.size();
    // "tone 440" has one operand where the row asks for two to two, and stops here.
    if (count < rule->minOperands || count > rule->maxOperands) {
        *error = options->command + ": wrong number of operands";
        return false;
    }
    // The mask test alone would let "stop --bluetooth" through, since the row of stop carries that
    // bit for use with --all. A command without the bit, as in "info --all --bluetooth", passes
    // this line and is refused by the mask.
    if (options->bluetooth && !options->all && options->command != "list") {
        *error = "--bluetooth applies to list and --all only";
        return false;
    }
    // Keeps the bits that were given but are not in the command's row. For "ls --json --force"
    // given is 1 | 2 = 3 and ls takes 1, so 2 is left, the bit of --force.
    const unsigned foreign = given & ~rule->takes;
    if (foreign == 0) return true;
    // Handled ahead of the general message, which would list the commands that take --all but not
    // say why rename does not, or what to do instead.
    if ((foreign & kAll) && options->command == "rename") {
        *error =
            "rename: --all would give every brick the same name; name them one by one, "
            "each with --brick as list shows it (--brick USB2 rename \"Klasse 2\")";
        return false;
    }
    struct Named {
        unsigned bit;
        const char* text;
    };
    // Has a row for each bit of CommandOption, and a new bit needs one too. The order decides
    // which option is named when several are foreign: the first match ends the parse, so one error
    // is told at a time.
    constexpr Named kNames[] = {{kJson, "--json"},
                                {kForce, "--force"},
                                {kOutput, "--output"},
                                {kScale, "--scale"},
                                {kDryRun, "--dry-run"},
                                {kWatch, "--watch"},
                                {kMotorStop, "--for, --brake and --coast"},
                                {kBluetooth, "--bluetooth"},
                                {kAll, "--all"},
                                {kBackup, "--backup and --no-backup"}};
    for (const Named& named : kNames) {
        if (!(foreign & named.bit)) continue;
        std::string takers;
        // Builds the list from the command table, so it follows changes there: --force gives "put,
        // run" and --scale gives "screenshot".
        for (const CommandRule& r : kCommands)
            if (r.takes & named.bit) takers += std::string(takers.empty() ? "" : ", ") + r.name;
        *error = std::string(named.text) + " applies to " + takers + " only";
        return false;
    }
    // Not reached while kNames covers all the bits; a bit without a row would end here as a
    // failure with no message set.
    return false;
}

// Copies the names in table order, help included, so the result does not depend on the table's
// type.
std::vector<std::string> commandNames() {
    std::vector<std::string> names;
    for (const CommandRule& rule : kCommands) names.emplace_back(rule.name);
    return names;
}

// Gives nothing for an unknown command and leaves the wording of that error to the caller. The
// details are either empty or end in a line break, so the closing sentence can follow them
// directly.
std::optional<std::string> commandUsage(const std::string& command) {
    const CommandRule* rule = findCommand(command);
    if (!rule) return std::nullopt;
    return std::string("Usage: quarvel-cli [options] ") + rule->synopsis + "\n" + rule->summary + ".\n" +
           rule->details + "See 'quarvel-cli --help' for the options every command takes.\n";
}

// The list of commands is made from the table, while the options and exit statuses are written out
// by hand. A change to the parser's options, to a bound such as 1..16 or to an exit status has to
// be repeated in this text.
std::string cliUsage() {
    std::string text =
        "Usage: quarvel-cli [options] COMMAND [operands]\n"
        "Works on a LEGO MINDSTORMS NXT brick over USB, Bluetooth or a serial port.\n"
        "\n"
        "Commands:\n";
    for (const CommandRule& rule : kCommands) {
        std::string line = std::string("  ") + rule.synopsis;
        // Summaries start at column 24. "  list" has 6 characters and gets 18 blanks; a synopsis
        // that reaches 24 with its indent, like that of motor, puts its summary on the next line,
        // indented by the same 24.
        line += line.size() < 24 ? std::string(24 - line.size(), ' ') : "\n" + std::string(24, ' ');
        text += line + rule.summary + "\n";
    }
    text +=
        "\n"
        "Brick file names may be patterns as in a shell (*, ?, [...]), matched on the PC against\n"
        "the brick's listing; a pattern that matches nothing is an error.\n"
        "\n"
        "Options:\n"
        "  -b, --brick BRICK     the brick to use where more than one is found: its name, its\n"
        "                        Bluetooth address, USB, COM1..COM8, BTH (Bluetooth), or a\n"
        "                        resource name from 'list' (USB2: the second USB brick listed);\n"
        "                        without it, $QUARVEL_BRICK names the brick\n"
        "      --all             put, run, stop, rm, tone: on every brick found, in parallel\n"
        "                        over USB, one after another over Bluetooth; one line each\n"
        "      --bluetooth       list, --all: search over Bluetooth too\n"
        "      --timeout SECONDS how long a Bluetooth search lasts (default 10)\n"
        "      --json            list, info, ls, sensor, msg read, status: print JSON\n"
        "  -f, --force           put: stop the running program when it is to be replaced;\n"
        "                        run: stop the running program first\n"
        "  -o, --output DIR      get: the folder to copy into (- for stdout)\n"
        "  -n, --dry-run         rm, get: tell what would be touched and touch nothing\n"
        "      --scale N         screenshot: N x N PNG pixels per display pixel (1..16)\n"
        "      --watch           sensor, status: a line a second until interrupted\n"
        "      --for MS          motor: run for MS milliseconds, then stop\n"
        "      --brake, --coast  motor: how it stops (default: brake)\n"
        "      --backup DIR      firmware: save the brick's files under DIR (default\n"
        "                        ~/NXT-Sicherung)\n"
        "      --no-backup       firmware: do not save the brick's files\n"
        "  -q, --quiet           no line for each file touched, no notes\n"
        "  -v, --verbose         a line on stderr for each exchange with the brick\n"
        "  -h, --help            show this text (COMMAND --help: that command's help)\n"
        "  -V, --version         show the version\n"
        "\n"
        "Exit status:\n"
        "  0 success; 1 other failure; 2 wrong command line; 3 no brick found; 4 more than one\n"
        "  brick found; 5 the brick could not be opened; 6 Bluetooth pairing failed; 7 the brick\n"
        "  stopped answering; 8 no such brick file (or a pattern matched nothing); 9 a PC file\n"
        "  could not be read or written; 10 not enough room on the brick; 11 the file or brick\n"
        "  is busy; 12 the brick refused the name or request; firmware: 13 the file is no\n"
        "  firmware, 14 the write stopped (the brick can be written again), 15 the brick did\n"
        "  not come back, 16 not every saved file went back; 129, 130, 143 ended by SIGHUP,\n"
        "  SIGINT or SIGTERM.\n";
    return text;
}
