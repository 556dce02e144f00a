// SPDX-License-Identifier: GPL-3.0-or-later
// The window's firmware flow over the link's firmware write and backup. The brick handle is taken
// from the window before BOOT (the status poller must not reach for a brick that is restarting)
// and the brick that comes back becomes the current one. Each failure box says where the write
// stopped and that the brick can be written again.
#include "app/firmware_update.h"

#include <sys/stat.h>

#include <cstdlib>

#include "app/app_state.h"
#include "app/content_view.h"
#include "app/interface_texts.h"
#include "app/status_poller.h"
#include "link/brick_link.h"
#include "link/code_page.h"
#include "link/link_firmware.h"
#include "link/link_firmware_backup.h"
#include "ui/ui.h"

namespace {

// Runs a firmware write from the chosen image to a reconnected brick, with text helpers that word
// each step and failure. Control passes through the image check, the search for a brick, the
// user's consent, an optional backup, the write and the restore, and any of the first four can end
// it before a page is written. currentBrickHandle is the state shared with the rest of the window:
// it is emptied before the write, then filled with the new handle on success or with the old one
// when the brick refused to leave its firmware. A progress bar object spans the long part and is
// gone before the result is told.
const std::string kTitle = "Firmware aktualisieren";
const std::string kDebianFirmwareFolder = "/usr/share/nxt-firmware";
const std::string kAgain =
    "Der NXT ist im Firmware-Update-Modus (er tickt) und kann erneut beschrieben werden: "
    "\"Datei > Firmware aktualisieren \x85\".";

// Fits yields an empty string; updateFirmwareFrom asks for the text only after ruling that value
// out.
std::string imageProblem(FirmwareImageCheck check) {
    switch (check) {
        case FirmwareImageCheck::Unreadable:
            return "Die Datei kann nicht gelesen werden.";
        case FirmwareImageCheck::Empty:
            return "Die Datei ist leer: sie ist keine NXT-Firmware.";
        case FirmwareImageCheck::TooLarge:
            return "Die Datei ist gr\xF6\xDF"
                   "er als der Flash-Speicher des NXT (262144 Byte): sie ist keine NXT-Firmware.";
        case FirmwareImageCheck::NoArmVectors:
            return "Die Datei beginnt nicht wie eine NXT-Firmware (ARM-Vektoren): sie ist keine "
                   "NXT-Firmware.";
        case FirmwareImageCheck::Fits:
            break;
    }
    return {};
}

// Shared by the progress bar and by failureMessage, so a failure names its step in the words the
// user has just seen on the bar. The texts carry no full stop because both callers add their own
// ending.
std::string stepText(FirmwareStep step) {
    switch (step) {
        case FirmwareStep::Boot:
            return "NXT in den Firmware-Update-Modus schicken";
        case FirmwareStep::FindBootRom:
            return "Warten auf den NXT im Firmware-Update-Modus";
        case FirmwareStep::OpenBootRom:
            return "Verbindung zum Firmware-Update-Modus";
        case FirmwareStep::PrepareFlash:
            return "Flash-Speicher vorbereiten";
        case FirmwareStep::WritePages:
            return "Firmware schreiben";
        case FirmwareStep::StartFirmware:
            return "Neue Firmware starten";
        case FirmwareStep::WaitForBrick:
            return "Warten auf den NXT";
        case FirmwareStep::Done:
            break;
    }
    return "Fertig";
}

// Gives the cause only; failureMessage adds the step and the advice. A failure without a case of
// its own gets the general sentence from default, so a new enumerator compiles here without any
// warning from this switch.
std::string failureText(const FirmwareOutcome& outcome) {
    switch (outcome.failure) {
        case FirmwareFailure::BootNotOverUsb:
            return "Eine Firmware kann nur \xFC"
                   "ber USB geschrieben werden.";
        case FirmwareFailure::ProgramRunning:
            return "Auf dem NXT l\xE4uft ein Programm: erst das Programm beenden.";
        case FirmwareFailure::NoTickingBrick:
            return "Kein NXT im Firmware-Update-Modus gefunden.";
        case FirmwareFailure::NotAnNxt:
            return "Das Ger\xE4t im Firmware-Update-Modus ist kein NXT (anderer Prozessor).";
        case FirmwareFailure::FlashLocked:
            return "Ein Bereich des Flash-Speichers bleibt gesperrt.";
        case FirmwareFailure::FlashProgramming:
            return "Der Flash-Speicher meldet einen Schreibfehler.";
        case FirmwareFailure::FlashVerify:
            return "Eine Seite wurde anders zur\xFC"
                   "ckgelesen als geschrieben.";
        case FirmwareFailure::LinkLost:
            return "Die Verbindung zum NXT ist abgebrochen.";
        case FirmwareFailure::BrickNotBack:
            return "Der NXT ist nach dem Start der neuen Firmware nicht \xFC"
                   "ber USB zur\xFC"
                   "ckgekommen.";
        default:
            return "Ein Fehler ist aufgetreten.";
    }
}

// Where it stopped, and what the brick is left as.
std::string failureMessage(const FirmwareOutcome& outcome) {
    std::string where = stepText(outcome.step);
    // pagesWritten counts finished pages, so the one that failed is the next: with 11 written, the
    // text says "Seite 12".
    if (outcome.step == FirmwareStep::WritePages)
        where += ", Seite " + std::to_string(outcome.pagesWritten + 1) + " von " +
                 std::to_string(outcome.pagesTotal);
    std::string text = failureText(outcome) + "\nAbgebrochen bei: " + where + ".";
    // Three endings follow from the brick's state. These two failures come before anything is
    // written, so the brick still runs its firmware. BrickNotBack comes after the new firmware was
    // started, so switching off and on is advised, not another write. The remaining failures get
    // the advice to write again.
    if (outcome.failure == FirmwareFailure::BootNotOverUsb ||
        outcome.failure == FirmwareFailure::ProgramRunning)
        return text + "\nEs wurde nichts geschrieben; der NXT l\xE4uft weiter.";
    if (outcome.failure == FirmwareFailure::BrickNotBack)
        return text + "\nDen NXT aus- und wieder einschalten und erneut verbinden.";
    return text + "\n" + kAgain;
}

// stat follows symbolic links, so a link to a folder counts as one; a missing path is simply
// false.
bool isFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Ties the progress display to a scope. Both members are constructed before the first show, and at
// the end the destructor body hides the bar before they are destroyed in reverse order, so they
// stay in force as long as progress is visible. Leaving the scope by an exception cleans up the
// same way.
class FirmwareProgressBar {
public:
    void show(const std::string& text, int64_t done = 0, int64_t total = 0) {
        ui::showProgress(text, done, total);
    }
    ~FirmwareProgressBar() { ui::hideProgress(); }

private:
    StatusPassesHeld passesHeld_;
    ui::InputDropped inputDropped_;
};

}  // namespace

std::string firmwareDialogFolder() {
    if (isFolder(kDebianFirmwareFolder)) return kDebianFirmwareFolder;
    const char* home = std::getenv("HOME");
    // An unset and an empty HOME are treated alike, so the dialog gets the root folder and not an
    // empty path.
    return home && *home ? home : "/";
}

bool offerFirmwareWrite(const std::string& causeLine) {
    return ui::askYesNo(
        interfaceText(textEntries::kNoConnection),
        "Konnte keine Verbindung herstellen.\n" + causeLine +
            "\nMit \"Datei > Firmware aktualisieren \x85\" bekommt er eine neue Firmware. Jetzt eine "
            "Firmware aufspielen?");
}

void firmwareUpdateAction(int32_t /*unused*/) {
    const std::string path =
        ui::chooseFileToOpen(kTitle, firmwareDialogFolder(), "NXT-Firmware (*.rfw *.bin)");
    // An empty path means no file was chosen; the flow ends without a message.
    if (path.empty()) return;
    updateFirmwareFrom(path);
}

void updateFirmwareFrom(const std::string& pcPath) {
    std::vector<uint8_t> image;
    // The image is checked before the brick is looked for or the user asked, so an unsuitable file
    // leaves the handle and the brick untouched.
    const FirmwareImageCheck check = readFirmwareImage(pcPath, &image);
    if (check != FirmwareImageCheck::Fits) {
        ui::showMessage(kTitle, imageProblem(check) + "\nEs wurde nichts an den NXT gesendet.");
        return;
    }
    // The handle is read once and this copy serves the whole flow, since the shared one is emptied
    // later. Zero or below means no connection; then a ticking brick must be listed for the flow
    // to go on.
    const BrickHandle connected = currentBrickHandle.load();
    if (connected <= 0 && !tickingBrickListed()) {
        ui::showMessage(kTitle,
                        "Kein NXT verbunden und keiner im Firmware-Update-Modus gefunden: den NXT erst "
                        "\xFC"
                        "ber \"Verbindung > USB\" verbinden.");
        return;
    }
    bool saveFiles = false;
    const std::string question = "Firmware und alle Dateien auf dem NXT werden gel\xF6scht.";
    if (connected > 0) {
        // The answer has three outcomes: no value ends the flow, false writes without saving, true
        // saves first. The test below is for the value's presence; testing the bool instead would
        // turn an unticked option into a cancel.
        const std::optional<bool> answer = ui::askWithOption(
            {kTitle, question, "Dateien vorher sichern", true, "Firmware schreiben", "Abbrechen"});
        if (!answer) return;
        saveFiles = *answer;
    } else if (!ui::askYesNo(kTitle, question + "\nDer NXT tickt: auf ihm sind keine Dateien mehr.")) {
        return;
    }

    // Declared outside the block because the messages below read them after the bar has gone.
    BrickBackup backup;
    FirmwareOutcome outcome;
    std::vector<std::string> notRestored;
    {
        // The block ends before any result box opens, so dropped input and held status passes do
        // not outlast the progress display.
        FirmwareProgressBar bar;
        if (saveFiles) {
            const std::string name = getBrickName(connected);
            backup = backupBrickFiles(connected, name, defaultBackupParent(),
                                      [&bar](size_t index, size_t count, const std::string& file) {
                                          bar.show("Dateien sichern: " + file, static_cast<int64_t>(index),
                                                   static_cast<int64_t>(count));
                                      });
        }
        // A failed backup skips the write and leaves the handle in place. The outcome then keeps
        // its initial value, which is why the backup is tested first after the block.
        if (!saveFiles || backup.succeeded()) {
            // From BOOT on the old handle is dead: nothing may use it meanwhile.
            BrickHandle expected = connected;
            // Empties the shared handle only if it is still the one read at the start; a handle
            // stored since then is not overwritten.
            if (connected > 0) currentBrickHandle.compare_exchange_strong(expected, 0);
            outcome =
                writeFirmware(connected, image, [&bar](FirmwareStep step, uint32_t done, uint32_t total) {
                    // Only page writing has a measurable length: it passes done and total, while
                    // the other steps leave both at show's default of zero.
                    if (step == FirmwareStep::WritePages)
                        bar.show("Firmware schreiben: Seite " + std::to_string(done) + " von " +
                                     std::to_string(total),
                                 done, total);
                    else
                        bar.show(stepText(step) + " \x85");
                });
            if (outcome.succeeded()) {
                // Stored while the bar still holds the status passes, and before the restore. The
                // restore must use outcome.brick, as the handle in connected belongs to the
                // connection that BOOT ended.
                currentBrickHandle.store(outcome.brick);
                if (saveFiles)
                    notRestored = restoreBrickFiles(
                        outcome.brick, backup, [&bar](size_t index, size_t count, const std::string& file) {
                            bar.show(
                                "Dateien zur\xFC"
                                "ckspielen: " +
                                    file,
                                static_cast<int64_t>(index), static_cast<int64_t>(count));
                        });
            }
        }
    }
    if (saveFiles && !backup.succeeded()) {
        ui::showMessage(kTitle,
                        "Die Dateien des NXT konnten nicht gesichert werden" +
                            (backup.failedFile.empty() ? std::string() : " (" + backup.failedFile + ")") +
                            ".\nEs wurde nichts geschrieben; der NXT l\xE4uft weiter.");
        return;
    }
    // BOOT refused (a program runs, or not over USB): the brick runs on and stays connected.
    const bool stillRunning = outcome.failure == FirmwareFailure::BootNotOverUsb ||
                              outcome.failure == FirmwareFailure::ProgramRunning;
    // Puts the old handle back only if the slot is still zero. With a ticking brick connected was
    // never a valid handle, so there is nothing to put back.
    if (stillRunning && connected > 0) {
        BrickHandle none = 0;
        currentBrickHandle.compare_exchange_strong(none, connected);
    }
    if (!outcome.succeeded()) {
        // Applies a default-constructed report when the old connection was not kept; after a
        // refusal it is skipped, because the brick is still connected.
        if (!stillRunning) applyPassReport(PassReport{});
        ui::showMessage(kTitle,
                        "Die Firmware wurde nicht vollst\xE4ndig geschrieben.\n" + failureMessage(outcome));
        return;
    }
    std::string done = "Die Firmware wurde geschrieben und gestartet; der NXT ist wieder verbunden.";
    if (saveFiles) {
        // The folder is a UTF-8 path and the box takes Windows-1252. Characters without a form
        // there show as question marks, so this copy is for display only and must not be used to
        // open the folder.
        const std::string folder = codepage::windows1252FromUtf8OrQuestionMarks(backup.folder);
        done += notRestored.empty()
                    ? "\nDie gesicherten Dateien sind wieder auf dem NXT (gesichert in " + folder + ")."
                    : "\nNicht alle gesicherten Dateien konnten zur\xFC"
                      "ckgespielt werden; sie liegen in " +
                          folder + ".";
    }
    ui::showMessage(kTitle, done);
    // Reached only after a successful write, when currentBrickHandle already holds the new
    // connection that the refresh needs.
    startSinglePassPoller();
    refreshBrickContent();
}
