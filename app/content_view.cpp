// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the brick's files and modules and showing them. The refresh reads everything first and
// then changes the widgets in one go: it runs on the UI thread and takes no events in between,
// so a poller's update (posted to the same thread) lands either before or after it, never amid
// (the progress it shows meanwhile draws the window but runs no posted work). A listing counts
// only when it ended as the brick ends one: a part of it is never shown as the brick's content.
#include "app/content_view.h"

#include "app/app_state.h"
#include "app/command_progress.h"
#include "app/file_failure_texts.h"
#include "app/widget_ids.h"
#include "ui/ui.h"

#include <array>
#include <set>

namespace {

const std::string kEveryFile = "*.*";

// The reason a search could not start, or none when it found nothing to list.
FailureReason searchStartFailure(int32_t createResult) {
    return searchFoundNothing(createResult) ? FailureReason{} : failureReasonOf(createResult);
}

FailureReason readFiles(BrickHandle brick, BrickContent& content,
                        const std::function<void(int64_t)>& filesRead) {
    const FileSearchHandle search = createFileSearch(brick, kEveryFile);
    if (search <= 0) return searchStartFailure(search);
    std::array<BrickContent::CategoryFiles, kTreeCategoryOrder.size()> filesByNode;
    auto nodeOf = [](FileCategory category) {
        for (size_t node = 0; node < kTreeCategoryOrder.size(); ++node) {
            if (kTreeCategoryOrder[node] == category) {
                return node;
            }
        }
        return kTreeCategoryOrder.size() - 1;
    };
    int64_t count = 0;
    int32_t moved = 0;
    do {
        std::string name = getFileName(search);
        BrickContent::CategoryFiles& node = filesByNode[nodeOf(fileCategoryOf(name))];
        node.names.push_back(std::move(name));
        node.sizesBytes.push_back(getFileSize(search));
        if (filesRead) {
            ++count;
            filesRead(count);
        }
    } while ((moved = advanceFileSearch(search)) == 1);
    closeFileSearch(brick, search);
    if (moved < 0) return failureReasonOf(moved);
    for (size_t node = 0; node < filesByNode.size(); ++node) {
        if (!filesByNode[node].names.empty()) {
            filesByNode[node].category = kTreeCategoryOrder[node];
            content.categories.push_back(std::move(filesByNode[node]));
        }
    }
    return {};
}

FailureReason readModules(BrickHandle brick, BrickContent& content) {
    const ModuleSearchHandle search = createModuleSearch(brick, kEveryFile);
    if (search <= 0) return searchStartFailure(search);
    std::vector<std::string> rows;
    int32_t moved = 0;
    do {
        const ModuleHandle module = getModule(search);
        rows.push_back(getModuleName(search) + "\n" + std::to_string(getModuleSize(module)) + "\n" +
                       std::to_string(getModuleId(module)));
        releaseModule(brick, module);
    } while ((moved = advanceModuleSearch(search)) == 1);
    closeModuleSearch(brick, search);
    if (moved < 0) return failureReasonOf(moved);
    content.moduleRows = std::move(rows);
    return {};
}

}  // namespace

BrickContent readBrickContent(BrickHandle brick, const std::function<void(int64_t)>& filesRead) {
    BrickContent content;
    const FailureReason files = readFiles(brick, content, filesRead);
    const FailureReason modules = readModules(brick, content);
    content.failure = files.failed() ? files : modules;
    return content;
}

void showBrickContent(const BrickContent& content) {
    // The categories the user had open stay open: a refresh should not undo where they looked.
    std::set<std::string> openCategories;
    for (int32_t item = 0; item < ui::itemCount(widgets::kBrickFileTree); ++item) {
        if (ui::treeItemLevel(widgets::kBrickFileTree, item) == 0 &&
            ui::treeItemExpanded(widgets::kBrickFileTree, item)) {
            openCategories.insert(ui::treeItemText(widgets::kBrickFileTree, item));
        }
    }
    ui::removeAllItems(widgets::kBrickFileTree);
    for (const BrickContent::CategoryFiles& files : content.categories) {
        const std::string nodeText = categoryNodeText(files.category);
        const int32_t node = ui::appendTreeItem(widgets::kBrickFileTree, 0, nodeText);
        for (size_t i = 0; i < files.names.size(); ++i) {
            const int32_t item = ui::appendTreeItem(widgets::kBrickFileTree, 1, files.names[i]);
            if (i < files.sizesBytes.size() && files.sizesBytes[i] >= 0) {
                ui::setTreeItemToolTip(widgets::kBrickFileTree, item,
                                       std::to_string(files.sizesBytes[i]) + " Byte");
            }
        }
        if (openCategories.count(nodeText) != 0) {
            ui::setTreeItemExpanded(widgets::kBrickFileTree, node, true);
        }
    }
    ui::removeAllItems(widgets::kModuleList);
    for (const std::string& row : content.moduleRows) {
        ui::appendReportRow(widgets::kModuleList, row);
    }
}

void refreshBrickContent(int32_t /*unused*/) {
    // One handle for the whole refresh: a search must be closed on the brick it was made on.
    BrickContent content;
    {
        CommandProgress progress("Aktualisieren");
        content = readBrickContent(currentBrickHandle.load(),
                                   [&progress](int64_t files) { progress.showCount(files, "Dateien"); });
    }
    showBrickContent(content);
    // Without a brick there is nothing to list, and the status bar says so already.
    if (content.failure.failed() && content.failure.cause != FailureCause::NoBrick) {
        ui::showMessage("Fehlgeschlagen",
                        "Aktualisieren fehlgeschlagen!\n" + fileFailureLine(content.failure));
    }
}
