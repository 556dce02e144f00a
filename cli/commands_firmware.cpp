// SPDX-License-Identifier: GPL-3.0-or-later
// quarvel-cli firmware FILE: the image checked before anything is sent; the brick's files saved
// (--backup DIR, or a new folder under ~/NXT-Sicherung; not with --no-backup); the brick sent
// into firmware-update mode, or found ticking already; every page written and read back under a
// progress bar; the new firmware started and the brick waited for; the saved files put back but
// the settings file the new firmware writes itself.
#include <string>
#include <vector>

#include "brick_choice.h"
#include "brick_text.h"
#include "cli_commands.h"
#include "link/link_files.h"
#include "link/link_firmware.h"
#include "link/link_firmware_backup.h"
#include "link/link_info.h"
#include "progress_bar.h"

namespace {

// Replaces a brick's firmware with the refusals kept ahead of the step that changes the brick: the
// image is checked, exactly one brick is picked, its files are copied unless that is ruled out,
// and only then does writeFirmware run. A failure on the way returns its ExitStatus at once, so a
// later step can rely on the earlier ones. The backup made before the write is the one the restore
// reads, with saved telling whether there is one. The switch helpers supply phrases that the
// messages build into a sentence.
const char* imageProblem(FirmwareImageCheck check) {
    switch (check) {
        case FirmwareImageCheck::Unreadable:
            return "cannot be read";
        case FirmwareImageCheck::Empty:
            return "is empty";
        case FirmwareImageCheck::TooLarge:
            return "is larger than a brick's 262144 bytes of flash";
        case FirmwareImageCheck::NoArmVectors:
            return "does not start as a firmware image does (ARM exception vectors)";
        case FirmwareImageCheck::Fits:
            break;
    }
    return "is no NXT firmware";
}

// The phrases follow "stopped " in failWrite, so a new one has to read on from that word. Done
// breaks out and shares the fallback text below.
const char* stepText(FirmwareStep step) {
    switch (step) {
        case FirmwareStep::Boot:
            return "sending the brick into firmware-update mode";
        case FirmwareStep::FindBootRom:
            return "waiting for the brick in firmware-update mode";
        case FirmwareStep::OpenBootRom:
            return "opening the brick's boot ROM";
        case FirmwareStep::PrepareFlash:
            return "preparing the flash";
        case FirmwareStep::WritePages:
            return "writing the firmware";
        case FirmwareStep::StartFirmware:
            return "starting the new firmware";
        case FirmwareStep::WaitForBrick:
            return "waiting for the brick to come back";
        case FirmwareStep::Done:
            break;
    }
    return "writing the firmware";
}

// The default answers for the failures without a case, which read "it failed". It also keeps a
// compiler from warning when a new FirmwareFailure has no text here.
std::string failureText(const FirmwareOutcome& outcome) {
    switch (outcome.failure) {
        case FirmwareFailure::BootNotOverUsb:
            return "a firmware can be written over USB only";
        case FirmwareFailure::ProgramRunning:
            return "a program runs on the brick; stop it first";
        case FirmwareFailure::NoTickingBrick:
            return "no brick in firmware-update mode was found";
        case FirmwareFailure::NotAnNxt:
            return "the device in firmware-update mode is no NXT (another processor)";
        case FirmwareFailure::FlashLocked:
            return "a region of the flash stays locked";
        case FirmwareFailure::FlashProgramming:
            return "the flash reported a programming error";
        case FirmwareFailure::FlashVerify:
            return "a page read back unlike what was written";
        case FirmwareFailure::LinkLost:
            return "the link to the brick broke";
        case FirmwareFailure::BrickNotBack:
            return "the brick did not come back over USB";
        default:
            return "it failed";
    }
}

// The status and the message of a write that stopped.
ExitStatus failWrite(CliContext& context, const FirmwareOutcome& outcome) {
    std::string where = stepText(outcome.step);
    // pagesWritten counts finished pages, so the one that stopped is the next: with 41 of 1024
    // done the message says "at page 42 of 1024".
    if (outcome.step == FirmwareStep::WritePages)
        where += " at page " + std::to_string(outcome.pagesWritten + 1) + " of " +
                 std::to_string(outcome.pagesTotal);
    if (outcome.failure == FirmwareFailure::ProgramRunning)
        return fail(context, ExitStatus::Busy, failureText(outcome));
    if (outcome.failure == FirmwareFailure::BootNotOverUsb)
        return fail(context, ExitStatus::Refused, failureText(outcome));
    // This return has to come before the general message below, which would say the brick is in
    // firmware-update mode although the new firmware was started.
    if (outcome.failure == FirmwareFailure::BrickNotBack)
        return fail(context, ExitStatus::FirmwareNotBack,
                    "the firmware was written and started, but " + failureText(outcome) +
                        "; unplug it, switch it off and on, and connect again");
    const bool ticking = outcome.step != FirmwareStep::Boot;
    return fail(context, ExitStatus::FirmwareStopped,
                "stopped " + where + ": " + failureText(outcome) +
                    (ticking ? "; the brick is in firmware-update mode and can be written again"
                             : "; nothing was written"));
}

}  // namespace

// Takes no BrickHandle, unlike the commands for a running brick, because a brick in
// firmware-update mode is written without a handle being opened here. at(0) throws if the operand
// is absent, so the caller must have made sure of one.
ExitStatus firmwareCommand(CliContext& context) {
    const std::string& path = context.options.operands.at(0);
    std::vector<uint8_t> image;
    const FirmwareImageCheck check = readFirmwareImage(path, &image);
    if (check == FirmwareImageCheck::Unreadable)
        return fail(context, ExitStatus::PcFileError, path + ": " + imageProblem(check));
    if (check != FirmwareImageCheck::Fits)
        return fail(context, ExitStatus::NotFirmware,
                    path + " " + imageProblem(check) + "; nothing was sent");

    const std::string choice = brickChoice(context.options);
    const std::vector<BrickEntry> found = matchingBricks(choice, context.options.bluetoothSearchMs);
    if (found.empty()) return fail(context, ExitStatus::NoBrick, "no brick found");
    // A choice that matches several bricks is refused with a list instead of taking the first,
    // since the wrong brick could be overwritten. Past this point found holds exactly one entry.
    if (found.size() > 1) {
        std::string list;
        for (const BrickEntry& entry : found) list += "\n  " + describeBrick(entry);
        return fail(context, ExitStatus::SeveralBricks,
                    "more than one brick found; choose one with --brick:" + list);
    }
    const BrickEntry& entry = found.front();
    // Stays 0 for a brick already in firmware-update mode; writeFirmware is then given its
    // resource name in options.bootRomResource instead.
    BrickHandle brick = 0;
    BrickBackup backup;
    bool saved = false;
    FirmwareWriteOptions options;
    if (entry.firmwareUpdate) {
        options.bootRomResource = entry.resourceName;
        note(context, "the brick is in firmware-update mode: it holds no files to save");
    } else {
        ExitStatus status = ExitStatus::Ok;
        brick = openEntry(context, entry, &status);
        if (brick <= 0) return status;
        if (!context.options.noBackup) {
            const std::string parent =
                context.options.backupDir.empty() ? defaultBackupParent() : context.options.backupDir;
            backup = backupBrickFiles(brick, getBrickName(brick), parent);
            // Has to stop here: the write comes next, and the restore at the end has only this
            // copy to work from. failedFile may be empty, in which case the message names no file.
            if (!backup.succeeded())
                return failReason(
                    context, backup.reason,
                    "saving the brick's files" +
                        (backup.failedFile.empty()
                             ? ""
                             : " (" + terminalText(utf8FromBrickText(backup.failedFile)) + ")") +
                        "; nothing was written");
            saved = true;
            note(context, "saved " + std::to_string(backup.files.size()) + " files in " + backup.folder);
        }
    }

    ProgressBar bar(context.err, context.showProgress, "firmware", "pages");
    // The callback holds bar by reference, so bar has to outlive this call. Steps other than
    // WritePages are dropped, as the bar counts pages only.
    const FirmwareOutcome outcome = writeFirmware(
        brick, image,
        [&bar](FirmwareStep step, uint32_t done, uint32_t total) {
            if (step == FirmwareStep::WritePages) bar.update(done, total);
        },
        options);
    bar.finish();
    if (!outcome.succeeded()) return failWrite(context, outcome);
    note(context, "firmware written: " + std::to_string(outcome.pagesWritten) + " pages, the brick is back");
    if (saved) {
        // The handle comes from outcome, not from brick, because the brick has restarted since
        // brick was opened.
        const std::vector<std::string> missing = restoreBrickFiles(outcome.brick, backup);
        // A file that did not go back changes the exit status although the firmware itself was
        // written, so a script can notice; the message names the files and the folder that still
        // holds them.
        if (!missing.empty()) {
            std::string names;
            for (const std::string& name : missing) names += " " + terminalText(utf8FromBrickText(name));
            return fail(context, ExitStatus::RestoreIncomplete,
                        "not every saved file went back to the brick:" + names + " (they stay in " +
                            backup.folder + ")");
        }
        note(context, "put the saved files back (but " + std::string(kBrickSettingsFileName) +
                          ", which the new firmware wrote)");
    }
    return ExitStatus::Ok;
}
