// SPDX-License-Identifier: GPL-3.0-or-later
// Test support: reading back what the window shows, from the real Qt objects rather than from
// what the layer was asked to do: the window's geometry and flags, the menus, the status bar
// fields, and the kind, place, texts, range and state of each widget.
#include "ui/ui_testing.h"

#include "ui/explorer_model.h"
#include "ui/toolkit_state.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QToolTip>

namespace ui::testing {

using namespace ui::detail;

namespace {

// Takes snapshots of the live Qt objects and returns them as plain values that stay as they were
// when the window changes later. windowInfo, menuBar, statusFields and widgetInfo each read one
// part; entryOf walks menus recursively, and describe adds what is particular to a widget's kind.
// windowShowsText builds on these readers to search the texts they return. saveScreenPicture
// paints the open windows into one image file, and showToolTip can bring up a tooltip for it
// beforehand.
Rect rectOf(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

MenuEntry entryOf(QAction* action) {
    MenuEntry entry;
    // The text as shown: "&Datei" shows "Datei" with its D underlined.
    const QString text = action->text();
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A single & is dropped and marks the next character; a doubled one stands for a real &.
        // "Save && E&xit" becomes "Save & Exit" with access key x. The first marked character
        // wins, an & at the very end is kept as text, and a character outside Latin-1 leaves the
        // key at 0.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
            if (text[i] != QLatin1Char('&') && entry.accessKey == 0) {
                entry.accessKey = static_cast<char>(text[i].toLatin1());
            }
        }
        shown += text[i];
    }
    entry.text = fromQt(shown);
    entry.separator = action->isSeparator();
    entry.checkable = action->isCheckable();
    // toString() gives the portable form by default, such as "Ctrl+S", whatever the system's
    // language.
    entry.shortcut = action->shortcut().toString().toStdString();
    entry.hasIcon = !action->icon().isNull();
    // An entry that opens a submenu returns early with its children filled in, so its itemId keeps
    // the initial value.
    if (QMenu* submenu = action->menu()) {
        for (QAction* child : submenu->actions()) {
            entry.entries.push_back(entryOf(child));
        }
        return entry;
    }
    // The map leads from id to action, so finding the id for an action means searching it. An
    // action that isn't registered there, keeps the initial itemId.
    for (const auto& [itemId, item] : toolkit().menuItems) {
        if (item == action) {
            entry.itemId = itemId;
        }
    }
    return entry;
}

void describeItems(const QTreeWidget* view, WidgetInfo& info) {
    // Visits parents before their children and includes items in closed branches, so the list does
    // not depend on what is expanded. The iterator accepts only a non-const view, though nothing
    // is changed here.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(view)); *it; ++it) {
        std::string row;
        for (int column = 0; column < view->columnCount(); ++column) {
            // Columns are joined by line breaks: a row with "a" and "b" becomes "a", a line break,
            // then "b".
            row += (column > 0 ? "\n" : "") + fromQt((*it)->text(column));
        }
        info.items.push_back(row);
    }
}

// Fills only the fields that belong to the widget's kind; the others keep the values WidgetInfo
// starts with. The casts rely on entry.kind matching the real class of the widget.
void describe(const WidgetEntry& entry, WidgetInfo& info) {
    QWidget* widget = entry.widget;
    switch (entry.kind) {
        case WidgetKind::ExplorerTree: {
            auto* view = static_cast<QTreeView*>(widget);
            auto* model = static_cast<ExplorerModel*>(view->model());
            for (int row = 0; row < model->rowCount(QModelIndex()); ++row) {
                const QModelIndex top = model->index(row, 0, QModelIndex());
                // encodeName gives the path as the bytes used for file names on this system, so it
                // can be compared with paths passed to file functions.
                const std::string path = QFile::encodeName(model->filePath(top)).toStdString();
                info.explorerTopPaths.push_back(path);
                if (view->isExpanded(top)) {
                    info.explorerOpenTops.push_back(path);
                }
            }
            break;
        }
        case WidgetKind::Tree:
            describeItems(static_cast<QTreeWidget*>(widget), info);
            break;
        case WidgetKind::ReportList: {
            auto* view = static_cast<QTreeWidget*>(widget);
            describeItems(view, info);
            for (int column = 0; column < view->columnCount(); ++column) {
                info.columns.push_back({fromQt(view->headerItem()->text(column)), view->columnWidth(column)});
            }
            break;
        }
        case WidgetKind::Slider: {
            auto* slider = static_cast<QSlider*>(widget);
            info.minimum = slider->minimum();
            info.maximum = slider->maximum();
            info.value = slider->value();
            info.tickMarks = slider->tickPosition() != QSlider::NoTicks;
            break;
        }
        case WidgetKind::DropDownList: {
            auto* list = static_cast<QComboBox*>(widget);
            info.editable = list->isEditable();
            for (int i = 0; i < list->count(); ++i) {
                info.items.push_back(fromQt(list->itemText(i)));
            }
            // The position of the chosen item, counted from 0, or -1 when none is chosen.
            info.value = list->currentIndex();
            break;
        }
        case WidgetKind::CheckBox:
            info.value = static_cast<QCheckBox*>(widget)->isChecked() ? 1 : 0;
            break;
        case WidgetKind::SpinField: {
            auto* spin = static_cast<QSpinBox*>(widget);
            info.minimum = spin->minimum();
            info.maximum = spin->maximum();
            info.value = spin->value();
            info.wraps = spin->wrapping();
            break;
        }
        case WidgetKind::ImageButton: {
            auto* button = static_cast<QPushButton*>(widget);
            if (!button->icon().isNull()) {
                // The size the button allots to its icon, which can differ from the size of the
                // picture itself.
                info.iconWidth = button->iconSize().width();
                info.iconHeight = button->iconSize().height();
            }
            break;
        }
        case WidgetKind::TextField:
            info.readOnly = static_cast<const QLineEdit*>(widget)->isReadOnly();
            break;
        case WidgetKind::Frame:
        case WidgetKind::Label:
            break;
    }
}

}  // namespace

std::optional<WindowInfo> windowInfo() {
    Toolkit& state = toolkit();
    if (!isUiThread() || state.window.isNull()) {
        return std::nullopt;
    }
    MainWindow* window = state.window;
    WindowInfo info;
    info.title = fromQt(window->windowTitle());
    // The outer rectangle includes the title bar and borders and is in screen coordinates; the
    // client size below leaves the frame out.
    info.outer = rectOf(window->frameGeometry());
    info.clientWidth = window->width();
    info.clientHeight = window->height();
    // menuWidget() is null when there is no menu bar, while QMainWindow::menuBar() would create
    // one just by being asked.
    info.menuBarHeight = window->menuWidget() != nullptr ? window->menuWidget()->height() : 0;
    // Fixed means that the smallest, largest and current size are all the same.
    info.fixedSize =
        window->minimumSize() == window->maximumSize() && window->minimumSize() == window->size();
    const Qt::WindowFlags flags = window->windowFlags();
    info.minimizeBox = flags.testFlag(Qt::WindowMinimizeButtonHint);
    info.maximizeBox = flags.testFlag(Qt::WindowMaximizeButtonHint);
    info.closeBox = flags.testFlag(Qt::WindowCloseButtonHint);
    info.visible = window->isVisible();
    info.hasIcon = !window->windowIcon().isNull();
    if (state.statusBar != nullptr) {
        // Relative to the status bar's parent, unlike `outer`, so the two can't be compared
        // directly.
        info.statusBar = rectOf(state.statusBar->geometry());
    }
    return info;
}

std::vector<MenuEntry> menuBar() {
    Toolkit& state = toolkit();
    std::vector<MenuEntry> menus;
    if (!isUiThread() || state.window.isNull()) {
        return menus;
    }
    for (QAction* action : state.window->menuBar()->actions()) {
        menus.push_back(entryOf(action));
    }
    return menus;
}

std::vector<StatusField> statusFields() {
    std::vector<StatusField> fields;
    if (!isUiThread()) {
        return fields;
    }
    for (QLabel* label : toolkit().statusFields) {
        // x counts from the left edge of the label's parent, not of the screen.
        fields.push_back({label->x(), label->width(), fromQt(label->text())});
    }
    return fields;
}

std::optional<WidgetInfo> widgetInfo(WidgetId id) {
    WidgetEntry* entry = findWidget(id);
    if (entry == nullptr) {
        return std::nullopt;
    }
    WidgetInfo info;
    info.id = id;
    info.kind = entry->kind;
    // Relative to the parent widget. Visible and enabled below also depend on the ancestors: in a
    // window that is not shown, isVisible() is false for each of its widgets.
    info.place = rectOf(entry->widget->geometry());
    info.visible = entry->widget->isVisible();
    info.enabled = entry->widget->isEnabled();
    info.toolTip = fromQt(entry->widget->toolTip());
    info.text = widgetText(id);
    describe(*entry, info);
    return info;
}

std::vector<WidgetId> widgetIds() { return isUiThread() ? toolkit().creationOrder : std::vector<WidgetId>{}; }

// Looks for a plain, case-sensitive part of a text and stops at the first match. Menu texts are
// compared without their & marks, so "Datei" finds "&Datei". The visible flag is not consulted, so
// texts of hidden widgets and closed menus count too.
bool windowShowsText(const std::string& text) {
    auto contains = [&text](const std::string& shown) { return shown.find(text) != std::string::npos; };
    // A lambda can't name itself, so it is handed itself as `self` to descend into submenus.
    auto menuContains = [&contains](const auto& self, const MenuEntry& entry) -> bool {
        if (contains(entry.text)) {
            return true;
        }
        for (const MenuEntry& child : entry.entries) {
            if (self(self, child)) {
                return true;
            }
        }
        return false;
    };
    // Also serves as the thread check: windowInfo returns nothing off the UI thread, so the
    // searches below run only on it.
    const std::optional<WindowInfo> window = windowInfo();
    if (!window) {
        return false;
    }
    if (contains(window->title)) {
        return true;
    }
    for (const MenuEntry& menu : menuBar()) {
        if (menuContains(menuContains, menu)) {
            return true;
        }
    }
    for (const StatusField& field : statusFields()) {
        if (contains(field.text)) {
            return true;
        }
    }
    for (WidgetId id : widgetIds()) {
        const std::optional<WidgetInfo> info = widgetInfo(id);
        if (!info) {
            continue;
        }
        if (contains(info->text) || contains(fromQt(findWidget(id)->widget->toolTip()))) {
            return true;
        }
        for (const std::string& item : info->items) {
            if (contains(item)) {
                return true;
            }
        }
        for (const ReportColumn& column : info->columns) {
            if (contains(column.caption)) {
                return true;
            }
        }
    }
    return false;
}

// There is room for one observer, and a later call replaces it. Whatever the function captures
// must live until then.
void onProgressShown(std::function<void(const std::string& text, int64_t done, int64_t total)> observer) {
    toolkit().progressObserver = std::move(observer);
}

bool progressBarVisible() {
    const QPointer<QProgressBar>& bar = toolkit().progressBar;
    // The QPointer turns null when the bar is deleted, so isNull() has to be checked before the
    // bar is asked.
    return isUiThread() && !bar.isNull() && bar->isVisible();
}

}  // namespace ui::testing

namespace ui::testing {

bool saveScreenPicture(const std::string& path) {
    const Toolkit& state = toolkit();
    if (!isUiThread() || state.window.isNull()) {
        return false;
    }
    QWidget* window = state.window;
    // The picture spans the window and every visible window above it (tooltips, message boxes).
    constexpr int kTitleBarPx = 22;
    QRect area = window->frameGeometry();
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* top : tops) {
        // Room for a drawn title bar is added above each extra window. If the main window's frame
        // starts at y = 100 and a box at y = 90, the picture starts at 90 - 22 = 68, and places
        // are then counted from there.
        if (top != window && top->isVisible())
            area = area.united(top->frameGeometry().adjusted(0, -kTitleBarPx, 0, 0));
    }
    QImage picture(area.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the parts no window covers need a colour first.
    picture.fill(QColor(0x6b, 0x7b, 0x8c));
    QPainter painter(&picture);
    // grab() renders the contents without the system's frame, so it is placed by geometry(), not
    // frameGeometry(). The main window is painted first because the others must lie on top of it.
    painter.drawPixmap(window->geometry().topLeft() - area.topLeft(), window->grab());
    for (QWidget* top : tops) {
        if (top == window || !top->isVisible()) continue;
        const QPoint at = top->geometry().topLeft() - area.topLeft();
        painter.drawPixmap(at, top->grab());
        // Without a window manager a box has no title bar of its own: one is drawn with its title.
        if (top->isWindow() && !top->windowTitle().isEmpty() && top->inherits("QDialog")) {
            const QRect bar(at.x(), at.y() - kTitleBarPx, top->width(), kTitleBarPx);
            painter.fillRect(bar, QColor(0x3c, 0x5a, 0x8a));
            painter.setPen(Qt::white);
            QFont font = painter.font();
            font.setBold(true);
            painter.setFont(font);
            painter.drawText(bar.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, top->windowTitle());
            painter.setPen(QColor(0x3c, 0x5a, 0x8a));
            // With a pen one pixel wide, drawRect reaches one pixel past the rectangle's width and
            // height; the -1 keeps the border on the box's own edge.
            painter.drawRect(QRect(at, top->size()).adjusted(0, 0, -1, -1));
        }
    }
    // The painter has to let go of the image before it is saved. The result is false when the file
    // can't be written.
    painter.end();
    return picture.save(QString::fromStdString(path), "PNG");
}

bool showToolTip(WidgetId id) {
    WidgetEntry* entry = findWidget(id);
    if (entry == nullptr || entry->widget->toolTip().isEmpty()) {
        return false;
    }
    QWidget* widget = entry->widget;
    // The anchor is the middle of the widget's lower edge: (40, 24) for a widget of 80 by 24,
    // turned into screen coordinates as showText expects.
    QToolTip::showText(widget->mapToGlobal(QPoint(widget->width() / 2, widget->height())), widget->toolTip(),
                       widget);
    return QToolTip::isVisible();
}

}  // namespace ui::testing
