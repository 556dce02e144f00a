// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tells about its widgets beyond their texts: tooltips, whether a widget can be
// used now, read-only fields, tree items opened and closed, the marking of a status bar field,
// and the keys that stand for a click or a menu item.
#include "ui/toolkit_state.h"

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QTreeWidget>
#include <QVariant>

namespace ui {

using namespace detail;

namespace {

// The marking a status field carries, kept on its label.
constexpr const char* kMarkingProperty = "quarvelMarking";

QTreeWidgetItem* treeItem(WidgetId id, int32_t index) {
    WidgetEntry* entry = findWidget(id, WidgetKind::Tree);
    if (entry == nullptr || index < 0 || static_cast<size_t>(index) >= entry->treeItems.size()) {
        return nullptr;
    }
    return entry->treeItems[static_cast<size_t>(index)];
}

QLabel* statusField(int32_t field) {
    auto& fields = toolkit().statusFields;
    if (!isUiThread() || field < 0 || static_cast<size_t>(field) >= fields.size()) {
        return nullptr;
    }
    return fields[static_cast<size_t>(field)];
}

// Whether the event a shortcut stands for could come from the user now: a disabled button cannot
// be clicked, a disabled menu item cannot be chosen.
bool userCouldCause(const Event& event) {
    if (event.kind == EventKind::Widget) {
        const WidgetEntry* entry = findWidget(event.id);
        return entry != nullptr && entry->widget->isEnabled();
    }
    if (event.kind == EventKind::Menu) {
        auto found = toolkit().menuItems.find(event.id);
        return found != toolkit().menuItems.end() && found->second->isEnabled();
    }
    return true;
}

}  // namespace

bool setToolTip(WidgetId id, const std::string& text) {
    WidgetEntry* entry = findWidget(id);
    if (entry == nullptr) {
        return false;
    }
    entry->widget->setToolTip(toQt(text));
    return true;
}

std::string toolTip(WidgetId id) {
    WidgetEntry* entry = findWidget(id);
    return entry == nullptr ? std::string() : fromQt(entry->widget->toolTip());
}

bool setWidgetEnabled(WidgetId id, bool enabled) {
    WidgetEntry* entry = findWidget(id);
    if (entry == nullptr) {
        return false;
    }
    ProgramChange own;
    entry->widget->setEnabled(enabled);
    return true;
}

bool widgetEnabled(WidgetId id) {
    WidgetEntry* entry = findWidget(id);
    return entry != nullptr && entry->widget->isEnabled();
}

bool setReadOnly(WidgetId id, bool readOnly) {
    WidgetEntry* entry = findWidget(id, WidgetKind::TextField);
    if (entry == nullptr) {
        return false;
    }
    static_cast<QLineEdit*>(entry->widget.data())->setReadOnly(readOnly);
    return true;
}

bool treeItemExpanded(WidgetId id, int32_t index) {
    const QTreeWidgetItem* item = treeItem(id, index);
    return item != nullptr && item->isExpanded();
}

bool setTreeItemExpanded(WidgetId id, int32_t index, bool expanded) {
    QTreeWidgetItem* item = treeItem(id, index);
    if (item == nullptr) {
        return false;
    }
    ProgramChange own;
    item->setExpanded(expanded);
    return true;
}

bool setTreeItemToolTip(WidgetId id, int32_t index, const std::string& text) {
    QTreeWidgetItem* item = treeItem(id, index);
    if (item == nullptr) {
        return false;
    }
    item->setToolTip(0, toQt(text));
    return true;
}

std::string treeItemToolTip(WidgetId id, int32_t index) {
    const QTreeWidgetItem* item = treeItem(id, index);
    return item == nullptr ? std::string() : fromQt(item->toolTip(0));
}

bool setStatusMarking(int32_t field, StatusMarking marking, const std::string& toolTip) {
    QLabel* label = statusField(field);
    if (label == nullptr) {
        return false;
    }
    switch (marking) {
        case StatusMarking::Plain:
            label->setStyleSheet(QString());
            break;
        case StatusMarking::Warning:
            label->setStyleSheet(QStringLiteral("QLabel { color: #b35c00; }"));
            break;
        case StatusMarking::Alarm:
            label->setStyleSheet(QStringLiteral("QLabel { color: #c00000; font-weight: bold; }"));
            break;
    }
    label->setProperty(kMarkingProperty, static_cast<int>(marking));
    label->setToolTip(toQt(toolTip));
    return true;
}

StatusMarking statusMarking(int32_t field) {
    const QLabel* label = statusField(field);
    return label == nullptr ? StatusMarking::Plain
                            : static_cast<StatusMarking>(label->property(kMarkingProperty).toInt());
}

std::string statusToolTip(int32_t field) {
    const QLabel* label = statusField(field);
    return label == nullptr ? std::string() : fromQt(label->toolTip());
}

bool setMenuItemShortcut(MenuItemId itemId, const std::string& keys) {
    if (!isUiThread()) {
        return false;
    }
    auto found = toolkit().menuItems.find(itemId);
    const QKeySequence sequence(QString::fromStdString(keys));
    if (found == toolkit().menuItems.end() || sequence.isEmpty()) {
        return false;
    }
    found->second->setShortcut(sequence);
    found->second->setShortcutContext(Qt::WindowShortcut);
    return true;
}

bool addShortcut(const std::string& keys, Event event, WidgetId scope) {
    Toolkit& state = toolkit();
    if (!isUiThread() || state.window.isNull()) {
        return false;
    }
    const QKeySequence sequence(QString::fromStdString(keys));
    QWidget* parent = state.window;
    if (scope >= 0) {
        WidgetEntry* entry = findWidget(scope);
        if (entry == nullptr) {
            return false;
        }
        parent = entry->widget;
    }
    if (sequence.isEmpty()) {
        return false;
    }
    auto* shortcut = new QShortcut(sequence, parent);
    shortcut->setContext(scope >= 0 ? Qt::WidgetWithChildrenShortcut : Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, shortcut, [event] {
        if (userCouldCause(event)) {
            queueEvent(event);
        }
    });
    return true;
}

}  // namespace ui
