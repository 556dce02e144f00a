// SPDX-License-Identifier: GPL-3.0-or-later
// The file commands. Brick file names are Windows-1252 and PC paths UTF-8: a name crossing from
// one side to the other is converted, and one that has no form on the other side fails like a
// transfer that failed, so nothing is ever written under a mangled name.
#include "app/file_commands.h"

#include "app/app_state.h"
#include "app/command_progress.h"
#include "app/file_category.h"
#include "app/file_failure_texts.h"
#include "app/path_parts.h"
#include "app/program_control.h"
#include "app/text_encoding.h"
#include "app/widget_ids.h"
#include "link/brick_link.h"
#include "ui/ui.h"

#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

const char* const kSuccessTitle = "Erfolgreich";
const char* const kFailureTitle = "Fehlgeschlagen";

// The size of a regular file in bytes; negative for a missing file, a folder or anything else
// that is not a file.
int64_t pcFileSize(const std::string& path) {
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return -1;
    }
    return static_cast<int64_t>(status.st_size);
}

// The selected brick file's name, when a file (level 1, not a category node) is selected.
std::optional<std::string> selectedBrickFile() {
    const int32_t item = ui::selectedTreeItem(widgets::kBrickFileTree);
    if (item < 0) {
        return std::nullopt;
    }
    std::string name = ui::treeItemText(widgets::kBrickFileTree, item);
    if (name.empty() || ui::treeItemLevel(widgets::kBrickFileTree, item) != 1) {
        return std::nullopt;
    }
    return name;
}

// A failure box says why on its second line.
void reportOutcome(bool succeeded, const char* successText, const char* failureText,
                   const FailureReason& reason) {
    if (succeeded) {
        ui::showMessage(kSuccessTitle, successText);
        return;
    }
    const std::string why = fileFailureLine(reason);
    ui::showMessage(kFailureTitle, why.empty() ? std::string(failureText) : failureText + ("\n" + why));
}

// One Download, its progress shown while it runs; true when the brick holds the whole file.
bool downloadShowingProgress(BrickHandle brick, const std::string& pcPath, const std::string& brickName,
                             FailureReason* reason) {
    CommandProgress progress("Download");
    return downloadFile(brick, pcPath, brickName, progress.bytesShown(), reason) != 0;
}

}  // namespace

bool downloadablePcFile(const std::string& pcPath) { return pcFileSize(pcPath) > 0; }

void downloadSelectedFile(int32_t /*unused*/) {
    const std::string pcPath = ui::widgetText(widgets::kExplorerTree);
    if (!downloadablePcFile(pcPath)) {
        return;
    }
    const std::optional<std::string> brickName = brickNameFromPcName(namePartOf(pcPath));
    const BrickHandle brick = currentBrickHandle.load();
    bool succeeded = false;
    FailureReason reason = failureReasonOf(FailureCause::NameNotHeld);
    if (brickName) {
        succeeded = downloadShowingProgress(brick, pcPath, *brickName, &reason);
        // The brick refuses a running program's file as busy, unharmed; only then is the running
        // program asked for, and the user asked to stop it.
        if (!succeeded && reason.cause == FailureCause::FileBusy) {
            const ProgramStop stop = offerToStopProgram(brick, *brickName);
            if (stop == ProgramStop::Declined) {
                return;
            }
            if (stop == ProgramStop::Stopped) {
                succeeded = downloadShowingProgress(brick, pcPath, *brickName, &reason);
            }
        }
    }
    reportOutcome(succeeded, "Download erfolgreich.", "Download fehlgeschlagen!", reason);
}

void uploadSelectedFile(int32_t /*unused*/) {
    const std::string pcFolder = folderPartOf(ui::widgetText(widgets::kExplorerTree));
    const std::optional<std::string> brickName = selectedBrickFile();
    if (pcFolder.empty() || !brickName) {
        return;
    }
    // The name part keeps a brick name from reaching outside the chosen folder.
    const std::string pcPath = pcFolder + pcNameFromBrickName(namePartOf(*brickName));
    bool succeeded = false;
    FailureReason reason;
    {
        CommandProgress progress("Upload");
        succeeded =
            uploadFile(currentBrickHandle.load(), *brickName, pcPath, progress.bytesShown(), &reason) != 0;
    }
    reportOutcome(succeeded, "Upload erfolgreich.", "Upload fehlgeschlagen!", reason);
}

void deleteSelectedFile(int32_t /*unused*/) {
    const std::optional<std::string> brickName = selectedBrickFile();
    if (!brickName) {
        return;
    }
    if (!ui::askYesNo("Wirklich l\xF6schen?", "Soll die Datei '" + *brickName + "' gel\xF6scht werden?")) {
        return;
    }
    const BrickHandle brick = currentBrickHandle.load();
    if (!stopProgramIfRunning(brick, *brickName)) {
        return;
    }
    FailureReason reason;
    const int32_t result = deleteBrickFile(brick, *brickName, &reason);
    if (result != 0) {
        reportOutcome(result > 0, "L\xF6schen erfolgreich.", "L\xF6schen fehlgeschlagen!", reason);
    }
}

void playSelectedSoundFile(int32_t /*unused*/) {
    const int32_t item = ui::selectedTreeItem(widgets::kBrickFileTree);
    const std::string name = item < 0 ? std::string() : ui::treeItemText(widgets::kBrickFileTree, item);
    // Tested in this order: a name, a sound file, a file rather than a category node.
    if (name.empty() || fileCategoryOf(name) != FileCategory::Sound ||
        ui::treeItemLevel(widgets::kBrickFileTree, item) != 1) {
        return;
    }
    constexpr int32_t kPlayOnce = 0;
    playSoundFile(currentBrickHandle.load(), name, kPlayOnce);
}
