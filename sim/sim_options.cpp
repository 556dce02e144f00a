// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing of nxt-sim's options. Every value is checked completely (no trailing characters, in
// range), so a typo stops the program instead of starting a brick unlike the one asked for.
#include "sim_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace nxtsim {

namespace {

// Bounds both --bricks and --held-brick. The usage text and the error messages spell the number
// out, so they have to change with it.
constexpr unsigned long kMaxClassSetBricks = 30;
// Used when class set names are numbered. The check of --name and the cut in BrickState have their
// own 15, which must stay equal to this one.
constexpr size_t kMaxBrickNameLength = 15;

// Both limits are inclusive. from_chars skips no blanks and takes no sign for an unsigned type, so
// " 5", "+5" and "-5" all fail. "12x" fails because the end is not reached, and a number too large
// for the type fails through ec.
std::optional<unsigned long> wholeNumber(const std::string& text, unsigned long min, unsigned long max) {
    unsigned long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

// Reduces both accepted spellings to twelve characters and converts those in pairs. Whether they
// are hex digits is only found out in the conversion.
std::optional<std::array<uint8_t, 6>> btAddress(const std::string& text) {
    std::string digits;
    if (text.size() == 17) {
        for (size_t i = 0; i < text.size(); ++i) {
            // In AA:BB:CC:DD:EE:FF the separators stand at indexes 2, 5, 8, 11 and 14, which are
            // the ones that leave 2 when divided by 3.
            if (i % 3 == 2) {
                if (text[i] != ':') return std::nullopt;
            } else {
                digits.push_back(text[i]);
            }
        }
    } else {
        digits = text;
    }
    // The form with colons always leaves twelve characters, so this catches plain addresses of the
    // wrong length, including an empty one.
    if (digits.size() != 12) return std::nullopt;
    std::array<uint8_t, 6> address{};
    for (size_t i = 0; i < 6; ++i) {
        unsigned value = 0;
        auto [end, ec] = std::from_chars(digits.data() + 2 * i, digits.data() + 2 * i + 2, value, 16);
        // Comparing the end catches a pair such as "1G", where from_chars succeeds after reading
        // one digit. "G1" fails through ec.
        if (ec != std::errc() || end != digits.data() + 2 * i + 2) return std::nullopt;
        address[i] = static_cast<uint8_t>(value);
    }
    return address;
}

// Splits at the first dot, so "1.29.3" leaves "29.3" for the minor part and is refused. Both parts
// are parsed before either is stored; a bad version therefore leaves the configuration untouched.
bool firmwareVersion(const std::string& text, BrickConfig* config) {
    const auto dot = text.find('.');
    if (dot == std::string::npos) return false;
    // Each part is a number of its own, not a decimal fraction: "1.5" is minor version 5 and
    // "1.05" is the same.
    auto major = wholeNumber(text.substr(0, dot), 0, 255), minor = wholeNumber(text.substr(dot + 1), 0, 255);
    if (!major || !minor) return false;
    config->firmwareMajor = static_cast<uint8_t>(*major);
    config->firmwareMinor = static_cast<uint8_t>(*minor);
    return true;
}

std::optional<uint32_t> latencyMicroseconds(const std::string& text) {
    char* end = nullptr;
    const double ms = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan", hence the test for a finite value. The upper limit keeps
    // the result within 32 bits: 60000 ms is 60,000,000 microseconds.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(ms) || ms < 0 || ms > 60000)
        return std::nullopt;
    // Rounds to the nearest microsecond, so "0.5" becomes 500 and "0.0001" becomes 0.
    return static_cast<uint32_t>(std::lround(ms * 1000));
}

}  // namespace

// Sets the four link times only. The general latency, the pairing delay and the firmware's
// start-up time, which is no part of BrickConfig, keep their values.
void applyBrickTiming(BrickConfig* config) {
    config->usbPacketMicroseconds = kBrickUsbPacketMicroseconds;
    config->flashPageMicroseconds = kBrickFlashPageMicroseconds;
    config->bluetoothTurnaroundMicroseconds = kBrickBluetoothTurnaroundMicroseconds;
    config->bluetoothBytesPerSecond = kBrickBluetoothBytesPerSecond;
}

// A BrickConfig made directly has all four link times at 0. The program starts from these options
// instead, so its brick is slow like a real one unless --instant or a single timing option says
// otherwise.
SimOptions programDefaults() {
    SimOptions options;
    applyBrickTiming(&options.brick);
    options.firmwareStartMs = kBrickFirmwareStartMs;
    return options;
}

// Written by hand, apart from the parser: an option, limit or default changed in one place has to
// be changed in the other as well.
std::string simUsage() {
    return "Usage: nxt-sim [options]\n"
           "Serves one simulated LEGO MINDSTORMS NXT brick (firmware 1.29) on a Unix socket.\n"
           "\n"
           "Attachment (one of):\n"
           "  --usb                 attached over USB (default)\n"
           "  --com N               attached as serial port COM N (1..8)\n"
           "  --bluetooth           reachable over Bluetooth; answers only once paired\n"
           "Brick:\n"
           "  --address ADDR        Bluetooth address, AA:BB:CC:DD:EE:FF or 12 hex digits\n"
           "  --name NAME           brick name, at most 15 characters (default NXT)\n"
           "  --passkey KEY         Bluetooth passkey (default 1234)\n"
           "  --firmware MAJOR.MINOR  firmware version (default 1.29)\n"
           "  --battery MV          battery voltage in millivolts (default 8000)\n"
           "  --rechargeable        the rechargeable pack is fitted, not six AA cells (the UI module says "
           "so)\n"
           "  --load DIR            preload every regular file of DIR with a name of at most 19 characters\n"
           "  --sensor PORT=KIND    the sensor plugged into port 1..4, one option per port; KIND is one of\n"
           "                        touch, light, sound, ultrasonic, color, temperature, none, or any (the\n"
           "                        default: the port answers as the sensor of whatever type is set)\n"
           "  --demo                preload a demo set of files of every kind\n"
           "  --activity            print what the brick does, one line each: tones (frequency and\n"
           "                        duration), sound files played, motor settings, programs started\n"
           "                        and stopped, files written and deleted\n"
           "  --sound               also play the tones on the PC's sound output, through aplay,\n"
           "                        paplay or pw-play, the first found on PATH\n"
           "Link:\n"
           "  --latency-ms MS       delay before each reply, fractions allowed\n"
           "  --usb-packet-ms MS    USB: time the brick takes for each 64-byte packet (a brick: about 1)\n"
           "  --flash-page-ms MS    time to program one 256-byte flash page (a brick: about 4)\n"
           "  --bt-turnaround-ms MS Bluetooth: from a telegram taken to its reply (a brick: about 30)\n"
           "  --bt-bytes-per-s N    Bluetooth: bytes per second each way (a brick: about 20000)\n"
           "  --brick-timing        all four as a brick: 1, 4, 30 and 20000 (estimates; the default)\n"
           "  --instant             none of the four: the brick answers as fast as the PC asks,\n"
           "                        and a newly written firmware starts at once (else in 2 s)\n"
           "  --pairing-delay-ms MS Bluetooth: time the user takes to type the passkey on the brick\n"
           "                        before a pairing is answered (about 5000 for four digits; at\n"
           "                        most 60000)\n"
           "  --bt-read-cap N       Bluetooth: a brick without long telegrams, whose READ replies\n"
           "                        carry at most N bytes (58..122)\n"
           "  --no-settings-file    start without the NVConfig.sys a fresh brick writes\n"
           "  --drop-after N        unplug after N telegrams (telegram N+1 is not answered)\n"
           "  --drop-after-bytes N  unplug at the WRITE that would take the data written past N bytes\n"
           "  --cut-after N         once: telegram N+1 is not answered and its connection closed; the\n"
           "                        brick keeps its open handles and takes the next connection\n"
           "  --stall-after N       once: from telegram N+1 on, that connection carries nothing until\n"
           "                        the PC closes it; the brick takes the next connection\n"
           "  --silent-after N      answer nothing after N telegrams, keeping the link\n"
           "  --wrong-opcode        answer every telegram with a wrong opcode\n"
           "Firmware-update mode (the boot ROM, after BOOT or with --ticking):\n"
           "  --ticking             start in firmware-update mode, the flash erased\n"
           "  --boot-drop-after-pages N  unplug once, after N flash pages have been programmed\n"
           "  --locked-regions LIST the flash lock regions (0..15, comma-separated) locked at start\n"
           "  --flash-error-page N  writing flash page N (0..1023) sets the programming error bit\n"
           "  --pty                 also serve on a pseudo-terminal\n"
           "  --held                a brick another program holds: found, but it cannot be opened\n"
           "  --bricks N            a class set: N bricks at once (1..30), addresses counted up from\n"
           "                        --address, names numbered (\"NXT 1\", \"NXT 2\", ...)\n"
           "  --held-brick K        of those, brick K is held by another program\n"
           "  --dir DIR             runtime folder (default $NXT_SIM_DIR, else $XDG_RUNTIME_DIR/nxt-sim,\n"
           "                        else /tmp/nxt-sim-<uid>)\n"
           "  --help                show this text\n"
           "\n"
           "Prints one line, \"nxt-sim: socket PATH\" (followed by \" pty PATH\" with --pty), and serves\n"
           "until SIGINT or SIGTERM; with --activity, one line \"nxt-sim: ...\" follows for each thing the\n"
           "brick does.\n";
}

// Options take effect from left to right on whatever the caller put in *options, so a later one
// overrides an earlier one. When false is returned, the options before the bad one have already
// been stored.
bool parseSimOptions(const std::vector<std::string>& args, SimOptions* options, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::optional<std::string> inlineValue;
        // Only the first equals sign splits, so "--sensor=4=ultrasonic" gives the option
        // "--sensor" and the value "4=ultrasonic". Arguments that do not begin with two dashes are
        // left whole.
        if (const auto eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = option.substr(eq + 1);
            option.resize(eq);
        }
        // An inline value comes first; otherwise the next argument is taken, whatever it starts
        // with, and i moves on so that the loop does not read it as an option. Each branch must
        // therefore call this only once. "--name=" succeeds with an empty value, which the branch
        // has to refuse itself.
        auto value = [&](std::string* out) {
            if (inlineValue) {
                *out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            *out = args[++i];
            return true;
        };
        // Returns false so that a branch can store the message and leave the parser in one
        // statement.
        auto bad = [&](const std::string& what) {
            *error = option + ": " + what;
            return false;
        };
        // Part of the condition of options without a value: "--usb=1" matches no branch and ends
        // as an unknown option.
        auto flag = [&]() { return !inlineValue; };
        std::string v;
        BrickConfig& brick = options->brick;

        if (option == "--help" || option == "-h") {
            // Parsing goes on after this, so a bad option later on the line still makes the call
            // fail.
            options->help = true;
        } else if (option == "--usb" && flag()) {
            brick.attachment = Attachment::Usb;
        } else if (option == "--bluetooth" && flag()) {
            brick.attachment = Attachment::Bluetooth;
        } else if (option == "--com") {
            if (!value(&v)) return bad("needs a port number");
            auto port = wholeNumber(v, 1, 8);
            if (!port) return bad("port must be 1..8");
            brick.attachment = Attachment::Serial;
            // Stays set if a later --usb or --bluetooth changes the attachment, where it has no
            // meaning.
            brick.comPort = static_cast<int>(*port);
        } else if (option == "--address") {
            if (!value(&v)) return bad("needs an address");
            auto address = btAddress(v);
            if (!address) return bad("expected AA:BB:CC:DD:EE:FF or 12 hex digits");
            brick.btAddress = *address;
        } else if (option == "--name") {
            if (!value(&v)) return bad("needs a name");
            // The length is counted in bytes, so a character that UTF-8 encodes in two bytes
            // counts twice.
            if (v.empty() || v.size() > 15) return bad("must be 1..15 characters");
            brick.name = v;
        } else if (option == "--passkey") {
            if (!value(&v)) return bad("needs a passkey");
            if (v.empty() || v.size() > 16) return bad("must be 1..16 characters");
            brick.passkey = v;
        } else if (option == "--firmware") {
            // A missing value and a malformed one get the same message; firmwareVersion stores the
            // result itself.
            if (!value(&v) || !firmwareVersion(v, &brick)) return bad("expected MAJOR.MINOR, e.g. 1.29");
        } else if (option == "--battery") {
            if (!value(&v)) return bad("needs millivolts");
            auto mv = wholeNumber(v, 0, 65535);
            if (!mv) return bad("millivolts must be 0..65535");
            brick.batteryMillivolts = static_cast<uint16_t>(*mv);
        } else if (option == "--rechargeable" && flag()) {
            brick.rechargeable = true;
        } else if (option == "--load") {
            if (!value(&v) || v.empty()) return bad("needs a folder");
            options->loadDir = v;
        } else if (option == "--sensor") {
            if (!value(&v)) return bad("needs PORT=KIND");
            // Without an equals sign the whole text is read as the port, and kind stays empty. "4"
            // alone is thus refused although the port is valid.
            const auto eq = v.find('=');
            const auto port = wholeNumber(v.substr(0, eq), 1, SensorInputs::kInputCount);
            const auto kind =
                eq == std::string::npos ? std::nullopt : attachedSensorFromName(v.substr(eq + 1));
            if (!port || !kind) return bad("expected PORT=KIND with PORT 1..4, e.g. 4=ultrasonic");
            // Ports count from 1 and the array from 0, so "4=ultrasonic" sets element 3. Naming a
            // port again replaces its sensor.
            brick.sensors[*port - 1] = *kind;
        } else if (option == "--no-settings-file" && flag()) {
            brick.settingsFile = false;
        } else if (option == "--demo" && flag()) {
            options->demoFiles = true;
        } else if (option == "--activity" && flag()) {
            options->printActivity = true;
        } else if (option == "--sound" && flag()) {
            options->playTones = true;
        } else if (option == "--latency-ms") {
            if (!value(&v)) return bad("needs milliseconds");
            auto us = latencyMicroseconds(v);
            if (!us) return bad("milliseconds must be 0..60000");
            brick.latencyMicroseconds = *us;
        } else if (option == "--usb-packet-ms" || option == "--flash-page-ms" ||
                   option == "--bt-turnaround-ms") {
            if (!value(&v)) return bad("needs milliseconds");
            auto us = latencyMicroseconds(v);
            // All three options are checked alike. The conditional expression below yields the
            // field itself, not a copy, so one assignment stores the time in the field that
            // belongs to the option.
            if (!us) return bad("milliseconds must be 0..60000");
            (option == "--usb-packet-ms"   ? brick.usbPacketMicroseconds
             : option == "--flash-page-ms" ? brick.flashPageMicroseconds
                                           : brick.bluetoothTurnaroundMicroseconds) = *us;
        } else if (option == "--pairing-delay-ms") {
            if (!value(&v)) return bad("needs milliseconds");
            // Whole milliseconds, stored as such, unlike the link times around it: "1.5" is
            // refused here.
            auto ms = wholeNumber(v, 0, 60000);
            if (!ms) return bad("milliseconds must be 0..60000");
            brick.pairingDelayMilliseconds = static_cast<uint32_t>(*ms);
        } else if (option == "--bt-bytes-per-s") {
            if (!value(&v)) return bad("needs bytes per second");
            // The lower limit keeps out 0, which in the configuration means no limit on the rate;
            // --instant is the option that sets that.
            auto rate = wholeNumber(v, 100, 100000000);
            if (!rate) return bad("bytes per second must be 100..100000000");
            brick.bluetoothBytesPerSecond = static_cast<uint32_t>(*rate);
        } else if (option == "--brick-timing" && flag()) {
            applyBrickTiming(&brick);
            // Set here because applyBrickTiming sees only the brick's configuration. Both values
            // together restore what programDefaults gives.
            options->firmwareStartMs = kBrickFirmwareStartMs;
        } else if (option == "--instant" && flag()) {
            // Zero leaves the corresponding delay out. Order matters: "--instant --usb-packet-ms
            // 2" keeps just the 2 ms per packet, while the reverse order clears it again.
            brick.usbPacketMicroseconds = 0;
            brick.flashPageMicroseconds = 0;
            brick.bluetoothTurnaroundMicroseconds = 0;
            brick.bluetoothBytesPerSecond = 0;
            options->firmwareStartMs = 0;
        } else if (option == "--ticking" && flag()) {
            options->ticking = true;
        } else if (option == "--boot-drop-after-pages") {
            if (!value(&v)) return bad("needs a page count");
            // A number of pages, hence 1..1024, whereas --flash-error-page takes an index,
            // 0..1023.
            auto count = wholeNumber(v, 1, 1024);
            if (!count) return bad("count must be 1..1024");
            options->dropBootLinkAfterPages = static_cast<uint32_t>(*count);
        } else if (option == "--locked-regions") {
            if (!value(&v) || v.empty()) return bad("needs region numbers");
            uint16_t bits = 0;
            // The loop also runs when at equals the size, so a trailing comma leaves an empty last
            // entry that wholeNumber refuses. For "0,5" the entries start at 0 and 2; the missing
            // second comma is taken as 3, the size, and at becomes 4, which ends the loop.
            for (size_t at = 0; at <= v.size();) {
                const size_t comma = std::min(v.find(',', at), v.size());
                auto region = wholeNumber(v.substr(at, comma - at), 0, 15);
                if (!region) return bad("expected region numbers 0..15, separated by commas");
                // The shift binds tighter than the or, so region n sets bit n: "0,5" gives 1 | 32
                // = 0x21. Naming a region twice changes nothing.
                bits = static_cast<uint16_t>(bits | 1u << *region);
                at = comma + 1;
            }
            // Stored only once the whole list has been read, and replacing the mask: a second
            // --locked-regions does not add to the first.
            options->chip.lockedRegions = bits;
        } else if (option == "--flash-error-page") {
            if (!value(&v)) return bad("needs a page number");
            auto page = wholeNumber(v, 0, 1023);
            if (!page) return bad("page must be 0..1023");
            options->chip.programmingErrorPage = static_cast<int32_t>(*page);
        } else if (option == "--bt-read-cap") {
            if (!value(&v)) return bad("needs a byte count");
            // The lower limit also keeps out 0, which in the configuration selects firmware 1.29's
            // long replies rather than a cap.
            auto cap = wholeNumber(v, 58, 122);
            if (!cap) return bad("byte count must be 58..122");
            brick.bluetoothReadCapBytes = static_cast<uint16_t>(*cap);
        } else if (option == "--drop-after-bytes") {
            if (!value(&v)) return bad("needs a byte count");
            // Starts at 1 because 0 in the configuration means that the fault never happens.
            auto count = wholeNumber(v, 1, 0xFFFFFFFF);
            if (!count) return bad("count must be a positive number");
            brick.dropLinkAfterWrittenBytes = static_cast<uint32_t>(*count);
        } else if (option == "--cut-after") {
            if (!value(&v)) return bad("needs a telegram count");
            // One less than the largest 32-bit value, so that N+1, the telegram the fault falls
            // on, still fits in 32 bits.
            auto count = wholeNumber(v, 1, 0xFFFFFFFE);
            if (!count) return bad("count must be a positive number");
            options->server.cutAfterTelegrams = static_cast<uint32_t>(*count);
        } else if (option == "--stall-after") {
            if (!value(&v)) return bad("needs a telegram count");
            auto count = wholeNumber(v, 1, 0xFFFFFFFE);
            if (!count) return bad("count must be a positive number");
            options->server.stallAfterTelegrams = static_cast<uint32_t>(*count);
        } else if (option == "--drop-after" || option == "--silent-after") {
            if (!value(&v)) return bad("needs a telegram count");
            // Both counts use 0 for never, so that is not accepted as a value. The expression
            // below picks the field by the option's name.
            auto count = wholeNumber(v, 1, 0xFFFFFFFF);
            if (!count) return bad("count must be a positive number");
            (option == "--drop-after" ? brick.dropLinkAfterTelegrams : brick.stopAnsweringAfterTelegrams) =
                static_cast<uint32_t>(*count);
        } else if (option == "--wrong-opcode" && flag()) {
            brick.wrongOpcode = true;
        } else if (option == "--pty" && flag()) {
            options->server.pty = true;
        } else if (option == "--held" && flag()) {
            options->server.held = true;
        } else if (option == "--bricks") {
            if (!value(&v)) return bad("needs a number of bricks");
            auto count = wholeNumber(v, 1, kMaxClassSetBricks);
            if (!count) return bad("must be 1..30");
            options->brickCount = static_cast<int>(*count);
        } else if (option == "--held-brick") {
            if (!value(&v)) return bad("needs a brick number");
            // Checked only against the largest class set here, because --bricks may still follow
            // on the line.
            auto number = wholeNumber(v, 1, kMaxClassSetBricks);
            if (!number) return bad("must be 1..30");
            options->heldBrick = static_cast<int>(*number);
        } else if (option == "--dir") {
            if (!value(&v) || v.empty()) return bad("needs a folder");
            options->server.runtimeDir = v;
        } else {
            *error = "unknown option " + args[i];
            // The message uses the argument as it was typed, so a refused "--usb=1" is shown with
            // its value.
            return false;
        }
    }
    // Compared after the loop so that the order of the two options does not matter: "--held-brick
    // 3 --bricks 5" is accepted, "--bricks 2 --held-brick 3" is not.
    if (options->heldBrick > options->brickCount) {
        *error = "--held-brick: there are only " + std::to_string(options->brickCount) + " bricks";
        return false;
    }
    return true;
}

// Numbers count from 1, so the first brick keeps the address given. A brick on its own is returned
// unchanged, without a number in its name.
BrickConfig classSetBrick(const SimOptions& options, int number) {
    BrickConfig config = options.brick;
    if (options.brickCount == 1) return config;
    // The address counted up as one 48-bit number.
    uint64_t address = 0;
    // The first byte is the most significant. Adding to the whole number lets a carry pass between
    // bytes: after an address ending in 75:FF comes one ending in 76:00.
    for (uint8_t byte : config.btAddress) address = address << 8 | byte;
    address += static_cast<uint64_t>(number - 1);
    // Writes the bytes back from the last to the first, taking the lowest eight bits each time. A
    // carry beyond 48 bits is dropped, so FF:FF:FF:FF:FF:FF is followed by all zeros.
    for (int i = 5; i >= 0; --i, address >>= 8) config.btAddress[static_cast<size_t>(i)] = address & 0xFF;
    const std::string suffix = " " + std::to_string(number);
    // The name is shortened to make room for the number: "ABCDEFGHIJKLMNO" as brick 12 becomes
    // "ABCDEFGHIJKL 12", again 15 characters. If the suffix were simply appended, BrickState would
    // cut it off and the bricks would share one name.
    config.name = config.name.substr(0, kMaxBrickNameLength - suffix.size()) + suffix;
    return config;
}

}  // namespace nxtsim
