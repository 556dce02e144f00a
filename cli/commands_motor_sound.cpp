// SPDX-License-Identifier: GPL-3.0-or-later
// The subcommands that make the brick move or sound: motor (run an output, for a while or until
// told otherwise; stop one or all three) and play (a sound file on the brick). A motor run for a
// set time is stopped also when a signal ends the wait, so an interrupted run leaves no motor
// turning.
#include "brick_listing.h"
#include "brick_text.h"
#include "cli_commands.h"
#include "interrupts.h"
#include "link/link_commands.h"

namespace {

// Turns operands into output and sound requests and reads each result the same way: negative is a
// link error, 0 is success, anything else is an answer the brick refused with. motorCommand takes
// the stop form first; otherwise it sets the power, starts the motor and, with --for, waits and
// ends in stopOne, the helper the stop form uses too. playCommand looks the name up on the brick
// before it asks for the sound.
constexpr int32_t kMotorCount = 3;
constexpr uint8_t kNoSuchFile = 0xC0;

// 0..2 for A..C (either case), nothing otherwise.
std::optional<int32_t> motorPort(const std::string& text) {
    if (text.size() != 1) return std::nullopt;
    // Clears the bit that sets lower case apart in ASCII: 'b' (0x62) becomes 'B' (0x42), and 'B'
    // stays as it is.
    const char letter = static_cast<char>(text[0] & ~0x20);
    if (letter < 'A' || letter > 'C') return std::nullopt;
    return letter - 'A';
}

// The inverse of motorPort, for 0..2 only: 2 gives "C". The range is not checked here.
std::string portName(int32_t port) { return std::string(1, static_cast<char>('A' + port)); }

// Reports its own failure, so callers just pass the status on. --coast counts for an explicit stop
// and for the end of a timed run alike.
ExitStatus stopOne(CliContext& context, BrickHandle brick, int32_t port) {
    verbose(context, "SET OUTPUT STATE " + portName(port) + (context.options.coast ? " coast" : " brake"));
    const int32_t result = stopMotor(brick, port, context.options.coast ? 1 : 0);
    if (result < 0) return failLink(context, brick, result, "motor stop " + portName(port));
    if (result != 0)
        return fail(context, ExitStatus::Refused,
                    "motor: the brick refused it (status " + std::to_string(result) + ")");
    return ExitStatus::Ok;
}

}  // namespace

ExitStatus motorCommand(CliContext& context, BrickHandle brick) {
    const std::vector<std::string>& operands = context.options.operands;
    if (operands[0] == "stop") {
        if (context.options.forMs)
            return fail(context, ExitStatus::Usage, "motor stop: --for applies to a running motor only");
        std::vector<int32_t> ports;
        if (operands.size() == 2) {
            const std::optional<int32_t> port = motorPort(operands[1]);
            if (!port) return fail(context, ExitStatus::Usage, "motor stop: PORT is A, B or C");
            ports.push_back(*port);
        } else {
            for (int32_t port = 0; port < kMotorCount; ++port) ports.push_back(port);
        }
        for (const int32_t port : ports)
            if (ExitStatus stopped = stopOne(context, brick, port); stopped != ExitStatus::Ok) return stopped;
        return ExitStatus::Ok;
    }
    if (operands.size() != 2) return fail(context, ExitStatus::Usage, "motor: PORT POWER, or stop [PORT]");
    const std::optional<int32_t> port = motorPort(operands[0]);
    const std::optional<int> power = parseWholeNumber(operands[1], -100, 100);
    if (!port || !power) return fail(context, ExitStatus::Usage, "motor: PORT is A, B or C, POWER -100..100");
    verbose(context, "SET OUTPUT STATE " + portName(*port) + " power " + std::to_string(*power));
    int32_t result = setMotorPower(brick, *port, *power);
    // Started only once the power was accepted. result then holds the first answer that was not 0,
    // so the checks below serve both requests.
    if (result == 0) result = runMotor(brick, *port);
    if (result < 0) return failLink(context, brick, result, "motor " + portName(*port));
    if (result != 0)
        return fail(context, ExitStatus::Refused,
                    "motor: the brick refused it (status " + std::to_string(result) + ")");
    // Without --for the motor is left turning when the command returns.
    if (!context.options.forMs) return ExitStatus::Ok;
    pauseUnlessInterrupted(*context.options.forMs);
    return stopOne(context, brick, *port);
}

ExitStatus playCommand(CliContext& context, BrickHandle brick) {
    const std::string& operand = context.options.operands[0];
    ExitStatus status = ExitStatus::Ok;
    const std::optional<ListedFile> file = oneFileNamed(context, brick, operand, "play", &status);
    if (!file) return status;
    // For messages only; the brick is sent file->name, the name in its own code page.
    const std::string shown = terminalText(utf8FromBrickText(file->name));
    verbose(context, "PLAY SOUND FILE " + shown);
    const int32_t result = playSoundFile(brick, file->name, 0);
    if (result < 0) return failLink(context, brick, result, "play " + shown);
    // Can happen although the file was just listed, if it is gone by the time the sound is asked
    // for.
    if (result == kNoSuchFile)
        return fail(context, ExitStatus::NoSuchFile, "play " + shown + ": no such file on the brick");
    if (result != 0)
        return fail(context, ExitStatus::Refused,
                    "play " + shown + ": the brick refused it (status " + std::to_string(result) + ")");
    return ExitStatus::Ok;
}
