// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the widget layer: the one toolkit state (the Qt application, the main window, the widget
// table, the menu items, the status bar fields and the queue of window events) that the layer's
// source files share, with the helpers they all need. Private to ui/ and its test support.
#pragma once

#include "ui/ui.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QProgressBar;
class QStatusBar;
class QTreeWidgetItem;

namespace ui::detail {

class ChoiceListDialog;

// The main window. Its close box only queues a close request; the program decides when the
// window really goes, through `closeMainWindow`.
class MainWindow : public QMainWindow {
public:
    MainWindow();
    void closeForGood();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool closingForGood_ = false;
};

struct WidgetEntry {
    WidgetKind kind = WidgetKind::Frame;
    QPointer<QWidget> widget;
    Rect place;
    // Tree items in append order: the item index the callers see is the position here.
    std::vector<QTreeWidgetItem*> treeItems;
    QTreeWidgetItem* lastTopLevelItem = nullptr;
};

struct Toolkit {
    std::unique_ptr<QApplication> application;
    QPointer<MainWindow> window;
    QWidget* clientArea = nullptr;  // parent of every widget; its origin is client (0,0)
    std::map<WidgetId, WidgetEntry> widgets;
    std::vector<WidgetId> creationOrder;
    std::vector<QMenu*> menus;  // index = MenuId
    std::map<MenuItemId, QAction*> menuItems;
    QStatusBar* statusBar = nullptr;
    std::vector<QLabel*> statusFields;
    QPointer<QProgressBar> progressBar;  // over the status bar while a command shows progress
    std::function<void(const std::string&, int64_t, int64_t)> progressObserver;  // tests only
    std::deque<Event> events;
    // Where the last context menu was asked for, in screen coordinates; a popup menu opens there.
    std::optional<QPoint> contextMenuPosition;
    // The choice dialog while one is open, for the rows a search posts.
    QPointer<ChoiceListDialog> choiceDialog;
    // Above 0 while the program itself changes a widget: changes then raise no widget event.
    int programChangeDepth = 0;
    // The filter that drops the user's input while an InputDropped lives, and how many do.
    QObject* inputDropper = nullptr;
    int inputDroppedDepth = 0;
};

// The toolkit state; only the UI thread may touch it.
Toolkit& toolkit();

// The entry of a widget of that kind (any kind when `kind` is null), or null.
WidgetEntry* findWidget(WidgetId id);
WidgetEntry* findWidget(WidgetId id, WidgetKind kind);

// Queues a widget event unless the program is changing widgets itself.
void queueUserWidgetEvent(WidgetId id);
void queueEvent(Event event);

// Marks a stretch of code in which widget changes are the program's own.
class ProgramChange {
public:
    ProgramChange() { ++toolkit().programChangeDepth; }
    ~ProgramChange() { --toolkit().programChangeDepth; }
    ProgramChange(const ProgramChange&) = delete;
    ProgramChange& operator=(const ProgramChange&) = delete;
};

// Windows-1252 <-> QString.
QString toQt(const std::string& windows1252);
std::string fromQt(const QString& text);

// Keep the any-thread copies of check box states and drop-down selections; `forget` drops them all.
void storeCheckBoxCopy(WidgetId id, bool ticked);
void storeDropDownCopy(WidgetId id, int32_t index);
void forgetWidgetCopies();

// Lets the window draw itself (expose and paint events, layout) without taking input or running
// posted work; what it holds back is delivered later, in order, as usual.
void drawPendingWithoutInput();
// Handles what is pending, user input included (for the input filter of InputDropped to take),
// still without running posted work.
void processPendingWithoutPostedWork(bool withInput);

// Drops the widget table, menus and status bar references (the widgets die with the window).
void forgetWindowContents();

}  // namespace ui::detail
