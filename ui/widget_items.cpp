// SPDX-License-Identifier: GPL-3.0-or-later
// The items of the tree (two levels, numbered in append order) and the rows of the report list:
// appending, removing all, and reading the selection, levels and texts.
#include "ui/toolkit_state.h"

#include <QTreeWidget>

#include <algorithm>

namespace ui {

using namespace detail;

namespace {

// Role under which a tree item keeps its append-order index.
constexpr int itemIndexRole = Qt::UserRole;

// Passes a null entry through as a null view, so callers can test one pointer for a failed lookup.
// The cast is unchecked, so the entry must be a Tree or a ReportList.
QTreeWidget* itemView(WidgetEntry* entry) {
    return entry != nullptr ? static_cast<QTreeWidget*>(entry->widget.data()) : nullptr;
}

// Turns an append-order index from a caller into an item; negative indexes are rejected before the
// cast to size_t, and an index equal to the size is out of range.
QTreeWidgetItem* treeItem(WidgetEntry* entry, int32_t index) {
    if (entry == nullptr || index < 0 || static_cast<size_t>(index) >= entry->treeItems.size()) {
        return nullptr;
    }
    return entry->treeItems[static_cast<size_t>(index)];
}

// Always yields at least one text and keeps empty ones: "a\n\nb" gives "a", "", "b", "a\n" gives
// "a", "", and an empty string gives one empty text. An empty field therefore still holds its
// column's place.
std::vector<std::string> splitColumns(const std::string& columnTexts) {
    std::vector<std::string> texts;
    size_t start = 0;
    while (true) {
        const size_t end = columnTexts.find('\n', start);
        texts.push_back(
            columnTexts.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return texts;
        }
        start = end + 1;
    }
}

}  // namespace

// A level 1 item goes under the most recently appended level 0 item, whatever is selected.
// Appending levels 0, 1, 0, 1 gives indexes 0 to 3, with item 3 a child of item 2. A level 1 item
// with no level 0 item before it is refused with -1.
int32_t appendTreeItem(WidgetId id, int32_t level, const std::string& text) {
    WidgetEntry* entry = findWidget(id, WidgetKind::Tree);
    if (entry == nullptr || (level != 0 && level != 1) ||
        (level == 1 && entry->lastTopLevelItem == nullptr)) {
        return -1;
    }
    ProgramChange own;
    QTreeWidget* view = itemView(entry);
    auto* item = new QTreeWidgetItem(QStringList{toQt(text)});
    // Taken before the push_back below, so the stored index equals the item's position in
    // treeItems; selectedTreeItem and treeItem rely on the two agreeing.
    const auto index = static_cast<int32_t>(entry->treeItems.size());
    item->setData(0, itemIndexRole, index);
    if (level == 0) {
        view->addTopLevelItem(item);
        entry->lastTopLevelItem = item;
    } else {
        entry->lastTopLevelItem->addChild(item);
    }
    entry->treeItems.push_back(item);
    return index;
}

int32_t appendReportRow(WidgetId id, const std::string& columnTexts) {
    WidgetEntry* entry = findWidget(id, WidgetKind::ReportList);
    if (entry == nullptr) {
        return -1;
    }
    ProgramChange own;
    QTreeWidget* view = itemView(entry);
    const std::vector<std::string> texts = splitColumns(columnTexts);
    auto* row = new QTreeWidgetItem();
    // Texts beyond the view's columns are dropped, and columns without a text stay empty.
    const size_t shown = std::min(texts.size(), static_cast<size_t>(view->columnCount()));
    for (size_t column = 0; column < shown; ++column) {
        row->setText(static_cast<int>(column), toQt(texts[column]));
    }
    view->addTopLevelItem(row);
    return view->topLevelItemCount() - 1;
}

bool removeAllItems(WidgetId id) {
    WidgetEntry* entry = findWidget(id);
    if (entry == nullptr || (entry->kind != WidgetKind::Tree && entry->kind != WidgetKind::ReportList)) {
        return false;
    }
    ProgramChange own;
    // clear() deletes the items, so treeItems and lastTopLevelItem must be reset along with it or
    // they would dangle. Numbering then restarts at 0, and the next tree item must be level 0.
    itemView(entry)->clear();
    entry->treeItems.clear();
    entry->lastTopLevelItem = nullptr;
    return true;
}

int32_t itemCount(WidgetId id) {
    WidgetEntry* entry = findWidget(id);
    if (entry == nullptr) {
        return -1;
    }
    if (entry->kind == WidgetKind::Tree) {
        // Counts both levels; the view's topLevelItemCount() would leave out the children.
        return static_cast<int32_t>(entry->treeItems.size());
    }
    if (entry->kind == WidgetKind::ReportList) {
        return itemView(entry)->topLevelItemCount();
    }
    return -1;
}

int32_t selectedTreeItem(WidgetId id) {
    QTreeWidget* view = itemView(findWidget(id, WidgetKind::Tree));
    if (view == nullptr) {
        return -1;
    }
    const QList<QTreeWidgetItem*> selected = view->selectedItems();
    // The index is read back from the item itself, which spares a search through treeItems.
    return selected.isEmpty() ? -1 : selected.first()->data(0, itemIndexRole).toInt();
}

int32_t treeItemLevel(WidgetId id, int32_t index) {
    QTreeWidgetItem* item = treeItem(findWidget(id, WidgetKind::Tree), index);
    if (item == nullptr) {
        return -1;
    }
    // A top-level QTreeWidgetItem has a null parent(), so the level needs no storage of its own.
    return item->parent() == nullptr ? 0 : 1;
}

std::string treeItemText(WidgetId id, int32_t index) {
    QTreeWidgetItem* item = treeItem(findWidget(id, WidgetKind::Tree), index);
    return item != nullptr ? fromQt(item->text(0)) : std::string();
}

// Joins the row with '\n' in the form that appendReportRow splits. Every view column is included,
// so a row appended as "a\nb" to a three-column list reads back as "a\nb\n".
std::string reportRowText(WidgetId id, int32_t row) {
    QTreeWidget* view = itemView(findWidget(id, WidgetKind::ReportList));
    if (view == nullptr || row < 0 || row >= view->topLevelItemCount()) {
        return {};
    }
    const QTreeWidgetItem* item = view->topLevelItem(row);
    std::string texts;
    for (int column = 0; column < view->columnCount(); ++column) {
        if (column > 0) {
            texts += '\n';
        }
        texts += fromQt(item->text(column));
    }
    return texts;
}

}  // namespace ui
