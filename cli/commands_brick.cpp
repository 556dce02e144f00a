// SPDX-License-Identifier: GPL-3.0-or-later
// The subcommands about the brick itself: list, info, modules, tone, rename, screenshot.
#include <cstdio>

#include "brick_choice.h"
#include "brick_text.h"
#include "connection_causes.h"
#include "cli_commands.h"
#include "link/link_brick_details.h"
#include "link/link_commands.h"
#include "link/link_info.h"
#include "link/link_screen.h"
#include "link/link_searches.h"
#include "png_file.h"
#include "scratch_folder.h"

namespace {

// Builds "major.minor" text. With twoDigitMinor a minor below ten is padded, so 1 and 5 give
// "1.05"; without it they give "1.5".
std::string versionText(int major, int minor, bool twoDigitMinor) {
    char text[16];
    // snprintf never writes past the buffer: text longer than 15 characters is cut, and the
    // terminating zero always fits.
    std::snprintf(text, sizeof text, twoDigitMinor ? "%d.%02d" : "%d.%d", major, minor);
    return text;
}

}  // namespace

// Takes no brick handle, unlike the other commands here, because it searches for bricks instead of
// talking to a chosen one. The search is complete before anything is printed, and the status is Ok
// even when nothing was found.
ExitStatus listBricks(CliContext& context) {
    const std::vector<BrickEntry> bricks =
        describeBricks(context.options.bluetooth, context.options.bluetoothSearchMs);
    if (context.options.json) {
        context.out << "[";
        for (size_t i = 0; i < bricks.size(); ++i) {
            const BrickEntry& b = bricks[i];
            // The separator goes before each entry, a comma for all but the first, so the array
            // never ends in a stray comma. Names are turned into UTF-8 before they are quoted.
            context.out << (i ? ",\n " : "\n ") << "{\"name\": " << jsonString(utf8FromBrickText(b.name))
                        << ", \"attachment\": " << jsonString(b.attachment)
                        << ", \"address\": " << jsonString(b.address)
                        << ", \"paired\": " << (b.paired ? "true" : "false")
                        << ", \"busy\": " << (b.busy ? "true" : "false")
                        << ", \"simulated\": " << (b.simulated ? "true" : "false")
                        << ", \"resource\": " << jsonString(b.resourceName) << "}";
        }
        // An empty list closes on the same line and reads "[]"; otherwise the bracket gets a line
        // of its own.
        context.out << (bricks.empty() ? "]\n" : "\n]\n");
    } else {
        for (const BrickEntry& b : bricks) {
            char line[64];
            // The three padded columns take 31 characters when each value fits its width. Busy
            // wins over paired here, so a paired brick that is busy shows only "busy"; the JSON
            // form gives both flags.
            std::snprintf(line, sizeof line, "%-5s %-17s %-6s ", b.attachment.c_str(),
                          b.address.empty() ? "-" : b.address.c_str(),
                          b.busy     ? "busy"
                          : b.paired ? "paired"
                                     : "-");
            // Name and resource are streamed outside the fixed buffer, so their length cannot cut
            // the line. The tab marks where a name, which may contain spaces, ends.
            context.out << line << (b.name.empty() ? "-" : terminalText(utf8FromBrickText(b.name))) << "\t"
                        << b.resourceName << '\n';
        }
    }
    // A Bluetooth search that could not be made is told, though simulated Bluetooth bricks and
    // the other bricks may still have been listed.
    if (context.options.bluetooth) tellBluetoothCause(context, "list --bluetooth");
    // An empty list is an answer, not a failure; the note keeps stdout clean for scripts.
    if (bricks.empty()) note(context, "no brick found");
    return ExitStatus::Ok;
}

// Makes all three requests before printing, so a failure in any of them leaves stdout empty
// instead of holding half an answer. Each negative status ends the command at once.
ExitStatus showInfo(CliContext& context, BrickHandle brick) {
    verbose(context, "GET DEVICE INFO, GET FIRMWARE VERSION, GET BATTERY LEVEL");
    const DeviceDetails device = getDeviceDetails(brick);
    if (device.status < 0) return failLink(context, brick, device.status, "info");
    const int32_t freeFlash = device.freeFlashBytes;
    const std::string name = utf8FromBrickText(device.name);
    // A reference into device, which therefore has to stay alive until the output is written.
    const std::string& address = device.address;
    const FirmwareVersions versions = getFirmwareVersions(brick);
    if (versions.status < 0) return failLink(context, brick, versions.status, "info");
    const int32_t batteryMillivolts = getBatteryLevel(brick);
    if (batteryMillivolts < 0) return failLink(context, brick, batteryMillivolts, "info");
    // The two versions differ in form: a minor of 3 is shown as ".3" for the protocol but as ".03"
    // for the firmware.
    const std::string protocol = versionText(versions.protocolMajor, versions.protocolMinor, false);
    const std::string firmware = versionText(versions.firmwareMajor, versions.firmwareMinor, true);
    // JSON keeps the number from the brick and adds flashFull beside it; the text form below
    // prints "full" in place of the number.
    if (context.options.json) {
        context.out << "{\"name\": " << jsonString(name) << ", \"address\": " << jsonString(address)
                    << ", \"protocol\": " << jsonString(protocol)
                    << ", \"firmware\": " << jsonString(firmware)
                    << ", \"batteryMillivolts\": " << batteryMillivolts
                    << ", \"freeFlashBytes\": " << freeFlash
                    << ", \"flashFull\": " << (isFullFlash(freeFlash) ? "true" : "false") << "}\n";
    } else {
        context.out << "name:       " << terminalText(name) << "\n"
                    << "address:    " << address << "\n"
                    << "protocol:   " << protocol << "\n"
                    << "firmware:   " << firmware << "\n"
                    << "battery:    " << batteryMillivolts << " mV\n"
                    << "free flash: "
                    << (isFullFlash(freeFlash) ? std::string("full") : std::to_string(freeFlash) + " bytes")
                    << "\n";
    }
    return ExitStatus::Ok;
}

// Walks the brick's modules with one search handle. The loop tests at its end because a successful
// search already stands on its first match, which must be read before advancing.
ExitStatus listModules(CliContext& context, BrickHandle brick) {
    verbose(context, "REQUEST FIRST/NEXT MODULE *.*");
    const ModuleSearchHandle search = createModuleSearch(brick, "*.*");
    // Zero is no usable handle but carries no error code either, so -1 is reported in its place.
    // The same rule applies to the module handle in the loop.
    if (search <= 0) return failLink(context, brick, search < 0 ? search : -1, "modules");
    ExitStatus status = ExitStatus::Ok;
    int32_t moved = 0;
    do {
        const std::string name = utf8FromBrickText(getModuleName(search));
        const ModuleHandle module = getModule(search);
        if (module <= 0) {
            status = failLink(context, brick, module < 0 ? module : -1, "modules");
            break;
        }
        const int32_t moduleId = getModuleId(module);
        const int32_t sizeBytes = getModuleSize(module);
        const int32_t ioMapBytes = getModuleIoMapSize(module);
        // The name and figures are already in locals, so the module handle is given back in the
        // same round, before the search moves on.
        releaseModule(brick, module);
        char line[96];
        // The cast matches %X, which takes an unsigned value. An id of 65537 prints as 0x00010001.
        std::snprintf(line, sizeof line, "0x%08X %8d %8d  ", static_cast<unsigned>(moduleId), sizeBytes,
                      ioMapBytes);
        context.out << line << terminalText(name) << '\n';
    } while ((moved = advanceModuleSearch(search)) == 1);
    // Reached both at the end of the list and after the break, so the search is closed on either
    // path before any result is returned.
    closeModuleSearch(brick, search);
    // An advance gives 1 for another module; a negative value is a failure and anything else ends
    // the list normally. Rows printed before a failure stay on stdout.
    if (status == ExitStatus::Ok && moved < 0) return failLink(context, brick, moved, "modules");
    return status;
}

// Reads operands 0 and 1 without checking the count, so both must be present by the time this
// runs.
ExitStatus playToneCommand(CliContext& context, BrickHandle brick) {
    verbose(context, "PLAY TONE");
    // Both values are parsed before the brick is asked for anything. "0", "65536" and "440Hz" all
    // give no value and end in the usage error.
    const auto frequencyHz = parseWholeNumber(context.options.operands[0], 1, 65535);
    const auto durationMs = parseWholeNumber(context.options.operands[1], 1, 65535);
    if (!frequencyHz || !durationMs)
        return fail(context, ExitStatus::Usage, "tone: HZ and MS must be whole numbers 1..65535");
    const int32_t result = playTone(brick, *frequencyHz, *durationMs);
    // The sign separates two kinds of failure: negative means the exchange itself failed, while a
    // positive value is the brick's own status and becomes Refused.
    if (result < 0) return failLink(context, brick, result, "tone");
    if (result != 0)
        return fail(context, ExitStatus::Refused,
                    "tone: the brick refused it (status " + std::to_string(result) + ")");
    return ExitStatus::Ok;
}

ExitStatus renameCommand(CliContext& context, BrickHandle brick) {
    verbose(context, "SET BRICK NAME");
    ExitStatus status = ExitStatus::Ok;
    const std::optional<std::string> name = brickNameOperand(context, context.options.operands[0], &status);
    // brickNameOperand has already told the failure and set status, so no second message is added.
    if (!name) return status;
    // The size is measured after conversion to the brick's Windows-1252 text, where a character is
    // one byte: "é" counts once here though it takes two bytes in UTF-8.
    if (name->empty() || name->size() > kBrickNameMaxBytes)
        return fail(context, ExitStatus::Usage, "rename: a brick name has 1 to 15 characters");
    const int32_t result = renameBrick(brick, *name);
    // Only 1 counts as success; zero is treated as a failure along with the negative values.
    if (result != 1) return failLink(context, brick, result, "rename");
    return ExitStatus::Ok;
}

// The display is read before the target is looked at, so a failed read leaves an existing picture
// file untouched.
ExitStatus screenshotCommand(CliContext& context, BrickHandle brick) {
    verbose(context, "READ IO MAP of the display module");
    const BrickScreen screen = readBrickScreen(brick);
    if (screen.status != 0) return failLink(context, brick, screen.status, "screenshot");
    const std::string& target = context.options.operands[0];
    // "-" is stdout: the picture is made whole in a scratch folder first.
    std::string error;
    const bool toStdout = target == "-";
    // Stays empty for an ordinary path, and later steps use that to tell the two cases apart. An
    // empty value together with toStdout can only mean that creating the folder failed.
    const std::optional<ScratchFolder> scratch =
        toStdout ? ScratchFolder::create(&error) : std::optional<ScratchFolder>();
    if (toStdout && !scratch) return fail(context, ExitStatus::PcFileError, "screenshot: " + error);
    const std::string path = scratch ? scratch->path() + "/screen.png" : target;
    if (!writePngFile(path, screen.pixels, kScreenWidthPixels, kScreenHeightPixels, context.options.scale,
                      &error))
        return fail(context, ExitStatus::PcFileError, "screenshot: " + error);
    // Runs only once the PNG has been written in full, so a failure while making the picture sends
    // no bytes to stdout.
    if (scratch && !copyFileToStream(path, context.out, &error))
        return fail(context, ExitStatus::PcFileError, "screenshot: " + error);
    return ExitStatus::Ok;
}
