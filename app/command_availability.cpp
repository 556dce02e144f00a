// SPDX-License-Identifier: GPL-3.0-or-later
// The enabled state of the command buttons. The commands themselves still test their selection:
// a disabled button only spares the user a click that could do nothing.
#include "app/command_availability.h"

#include "app/app_state.h"
#include "app/file_category.h"
#include "app/file_commands.h"
#include "app/path_parts.h"
#include "app/widget_ids.h"
#include "ui/ui.h"

#include <string>

namespace {

// The brick file tree's selected file, empty when none or a category node is selected.
std::string selectedBrickFileName() {
    const int32_t item = ui::selectedTreeItem(widgets::kBrickFileTree);
    if (item < 0 || ui::treeItemLevel(widgets::kBrickFileTree, item) != 1) {
        return {};
    }
    return ui::treeItemText(widgets::kBrickFileTree, item);
}

}  // namespace

void updateCommandAvailability() {
    const bool brick = currentBrickHandle.load() > 0;
    const std::string pcPath = ui::widgetText(widgets::kExplorerTree);
    const bool pcFile = downloadablePcFile(pcPath);
    const std::string brickFile = selectedBrickFileName();

    ui::setWidgetEnabled(widgets::kDownloadButton, brick && pcFile);
    ui::setWidgetEnabled(widgets::kUploadButton,
                         brick && !brickFile.empty() && !folderPartOf(pcPath).empty());
    ui::setWidgetEnabled(widgets::kDeleteButton, brick && !brickFile.empty());
    ui::setWidgetEnabled(widgets::kPlayFileButton,
                         brick && !brickFile.empty() && fileCategoryOf(brickFile) == FileCategory::Sound);
    ui::setWidgetEnabled(widgets::kRefreshButton, brick);
    for (int port = 0; port < widgets::kMotorCount; ++port) {
        for (int kind = 0; kind < widgets::kMotorButtonKinds; ++kind) {
            ui::setWidgetEnabled(widgets::motorButton(port, kind), brick);
        }
    }
    for (int tone = 1; tone <= 10; ++tone) {
        ui::setWidgetEnabled(widgets::tonePlayButton(tone), brick);
    }
    ui::setWidgetEnabled(widgets::kMelodyButton, brick);
}
