// SPDX-License-Identifier: GPL-3.0-or-later
// The status subcommand: what the window's status bar shows (name, firmware, battery, free
// flash, the running program) and the three motors' power set points, once or a line a second
// with --watch.
#include <cstdio>

#include "brick_text.h"
#include "cli_commands.h"
#include "interrupts.h"
#include "link/link_brick_details.h"
#include "link/link_commands.h"
#include "link/link_info.h"
#include "link/link_programs.h"

namespace {

constexpr int kWatchPauseMs = 1000;
// A free-flash field beyond the brick's file space is no figure: a brick sends whatever lies in
// its memory when its flash is exactly full.
constexpr int32_t kFileSpaceBytes = 128 * 1024;

struct BrickStatus {
    std::string name, firmware, program;  // UTF-8; program empty when none runs
    int32_t batteryMillivolts = 0;
    int32_t freeFlashBytes = 0;  // -1: full
    int32_t motorPower[3] = {};
};

ExitStatus readStatus(CliContext& context, BrickHandle brick, BrickStatus* status) {
    verbose(context,
            "GET DEVICE INFO, GET FIRMWARE VERSION, GET BATTERY LEVEL, GET CURRENT PROGRAM NAME, "
            "GET OUTPUT STATE A..C");
    const DeviceDetails device = getDeviceDetails(brick);
    if (device.status < 0) return failLink(context, brick, device.status, "status");
    status->name = utf8FromBrickText(device.name);
    status->freeFlashBytes =
        device.freeFlashBytes < 0 || device.freeFlashBytes > kFileSpaceBytes ? -1 : device.freeFlashBytes;
    const FirmwareVersions versions = getFirmwareVersions(brick);
    if (versions.status < 0) return failLink(context, brick, versions.status, "status");
    char firmware[16];
    std::snprintf(firmware, sizeof firmware, "%d.%02d", versions.firmwareMajor, versions.firmwareMinor);
    status->firmware = firmware;
    status->batteryMillivolts = getBatteryLevel(brick);
    if (status->batteryMillivolts < 0) return failLink(context, brick, status->batteryMillivolts, "status");
    const CurrentProgram program = getCurrentProgramName(brick);
    if (program.status < 0) return failLink(context, brick, program.status, "status");
    status->program = program.status == 0 ? utf8FromBrickText(program.fileName) : "";
    for (int32_t port = 0; port < 3; ++port) {
        // getMotorPower gives -1 for a failure and for a power of -1 alike; only a link that no
        // longer answers is taken as the failure.
        const int32_t power = getMotorPower(brick, port);
        if (power < -128) return failLink(context, brick, power, "status");
        status->motorPower[port] = power;
    }
    return ExitStatus::Ok;
}

void printStatus(CliContext& context, const BrickStatus& s) {
    if (context.options.json) {
        context.out << "{\"name\": " << jsonString(s.name) << ", \"firmware\": " << jsonString(s.firmware)
                    << ", \"batteryMillivolts\": " << s.batteryMillivolts << ", \"freeFlashBytes\": "
                    << (s.freeFlashBytes < 0 ? std::string("null") : std::to_string(s.freeFlashBytes))
                    << ", \"program\": " << (s.program.empty() ? std::string("null") : jsonString(s.program))
                    << ", \"motorPower\": {\"A\": " << s.motorPower[0] << ", \"B\": " << s.motorPower[1]
                    << ", \"C\": " << s.motorPower[2] << "}}\n";
        return;
    }
    context.out << terminalText(s.name) << "  firmware " << s.firmware << "  battery " << s.batteryMillivolts
                << " mV  free "
                << (s.freeFlashBytes < 0 ? std::string("none (full)")
                                         : std::to_string(s.freeFlashBytes) + " bytes")
                << "  program " << (s.program.empty() ? std::string("-") : terminalText(s.program))
                << "  motors A " << s.motorPower[0] << " B " << s.motorPower[1] << " C " << s.motorPower[2]
                << '\n';
}

}  // namespace

ExitStatus statusCommand(CliContext& context, BrickHandle brick) {
    do {
        BrickStatus status;
        if (ExitStatus read = readStatus(context, brick, &status); read != ExitStatus::Ok) return read;
        printStatus(context, status);
        context.out.flush();
        if (!context.out) return ExitStatus::Failed;
    } while (context.options.watch && pauseUnlessInterrupted(kWatchPauseMs));
    return ExitStatus::Ok;
}
