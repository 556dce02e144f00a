// Reading the brick's files and modules and showing them. The refresh reads everything first and
// then changes the widgets in one go: it runs on the UI thread and takes no events in between,
// so a poller's update (posted to the same thread) lands either before or after it, never amid
// (the progress it shows meanwhile draws the window but runs no posted work).
#include "app/content_view.h"

#include "app/app_state.h"
#include "app/command_progress.h"
#include "app/widget_ids.h"
#include "ui/ui.h"

#include <array>

namespace {

const std::string kEveryFile = "*.*";

void readFiles(BrickHandle brick, BrickContent& content, const std::function<void(int64_t)>& filesRead) {
    std::array<std::vector<std::string>, kTreeCategoryOrder.size()> namesByNode;
    auto nodeOf = [](FileCategory category) {
        for (size_t node = 0; node < kTreeCategoryOrder.size(); ++node) {
            if (kTreeCategoryOrder[node] == category) {
                return node;
            }
        }
        return kTreeCategoryOrder.size() - 1;
    };
    const FileSearchHandle search = createFileSearch(brick, kEveryFile);
    int64_t count = 0;
    if (search > 0) {
        // The end of the listing and a failure to move on look the same: both end it.
        do {
            std::string name = getFileName(search);
            namesByNode[nodeOf(fileCategoryOf(name))].push_back(std::move(name));
            if (filesRead) {
                ++count;
                filesRead(count);
            }
        } while (nextFile(search) != 0);
        closeFileSearch(brick, search);
    }
    for (size_t node = 0; node < namesByNode.size(); ++node) {
        if (!namesByNode[node].empty()) {
            content.categories.push_back({kTreeCategoryOrder[node], std::move(namesByNode[node])});
        }
    }
}

void readModules(BrickHandle brick, BrickContent& content) {
    const ModuleSearchHandle search = createModuleSearch(brick, kEveryFile);
    if (search <= 0) {
        return;
    }
    do {
        const ModuleHandle module = getModule(search);
        content.moduleRows.push_back(getModuleName(search) + "\n" + std::to_string(getModuleSize(module)) +
                                     "\n" + std::to_string(getModuleId(module)));
        releaseModule(brick, module);
    } while (nextModule(search) != 0);
    closeModuleSearch(brick, search);
}

}  // namespace

BrickContent readBrickContent(BrickHandle brick, const std::function<void(int64_t)>& filesRead) {
    BrickContent content;
    readFiles(brick, content, filesRead);
    readModules(brick, content);
    return content;
}

void showBrickContent(const BrickContent& content) {
    ui::removeAllItems(widgets::kBrickFileTree);
    for (const BrickContent::CategoryFiles& files : content.categories) {
        ui::appendTreeItem(widgets::kBrickFileTree, 0, categoryNodeText(files.category));
        for (const std::string& name : files.names) {
            ui::appendTreeItem(widgets::kBrickFileTree, 1, name);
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
}
