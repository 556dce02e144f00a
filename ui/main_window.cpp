// SPDX-License-Identifier: GPL-3.0-or-later
// The main window itself: creating it with its fixed client size and place, its icon, closing it,
// the menu bar with its item IDs, and the status bar with fields of fixed pixel widths.
#include "ui/text_fit.h"
#include "ui/toolkit_state.h"

#include <QCloseEvent>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>

#include <algorithm>

namespace ui {
namespace detail {

// Builds the one main window and records its menus, menu items and status fields in the shared
// toolkit state, where later calls look them up. Menu ids and status field numbers are positions
// in that state's lists. A close request from the user is refused and queued as an event. Only
// closeMainWindow takes the window down: it clears the state first and then deletes the window
// itself, which is why deletion on close is switched off here. Calls from another thread do
// nothing, and those with a result return false, -1 or an empty string.
MainWindow::MainWindow() { setAttribute(Qt::WA_DeleteOnClose, false); }

// The flag must be set first: close() calls closeEvent before it returns, and without the flag
// that would refuse the close and queue another request.
void MainWindow::closeForGood() {
    closingForGood_ = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closingForGood_) {
        event->accept();
        return;
    }
    // The application decides whether a close request ends the program.
    event->ignore();
    queueEvent({EventKind::CloseRequest, -1});
}

// Called before the window is deleted, so that no later lookup finds a widget that goes with it.
// The window pointer itself is left for closeMainWindow to reset.
void forgetWindowContents() {
    Toolkit& state = toolkit();
    state.widgets.clear();
    state.creationOrder.clear();
    state.menus.clear();
    state.menuItems.clear();
    state.statusBar = nullptr;
    state.statusFields.clear();
    state.clientArea = nullptr;
    forgetWidgetCopies();
}

namespace {

// Keeps the status bar's field labels as tall as the bar. They sit at fixed places rather than
// in the bar's layout, which would add its own margins and spacing to the widths.
class StatusFieldHeightKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            // The cast holds because createStatusBar installs this filter on the status bar alone.
            auto* bar = static_cast<QStatusBar*>(watched);
            for (QLabel* field : toolkit().statusFields) {
                field->setGeometry(field->x(), 0, field->width(), bar->height());
            }
        }
        // False lets the bar go on to handle the resize itself.
        return false;
    }
};

// Null off the UI thread and for an id outside the list; with three menus, 0 to 2 are valid.
QMenu* findMenu(MenuId menu) {
    auto& menus = toolkit().menus;
    if (!isUiThread() || menu < 0 || static_cast<size_t>(menu) >= menus.size()) {
        return nullptr;
    }
    return menus[static_cast<size_t>(menu)];
}

// Menus and submenus share one numbering, starting at 0. Entries may only be appended, since
// removing one would shift the ids already handed out.
MenuId rememberMenu(QMenu* menu) {
    // Otherwise Qt hides separators that stand first, last or next to each other.
    menu->setSeparatorsCollapsible(false);
    auto& menus = toolkit().menus;
    menus.push_back(menu);
    return static_cast<MenuId>(menus.size() - 1);
}

}  // namespace
}  // namespace detail

using namespace detail;

bool createMainWindow(const std::string& title, int32_t outerLeft, int32_t outerTop, int32_t clientWidth,
                      int32_t clientHeight) {
    Toolkit& state = toolkit();
    if (!isUiThread() || !state.window.isNull() || clientWidth <= 0 || clientHeight <= 0) {
        return false;
    }
    auto* window = new MainWindow();
    // CustomizeWindowHint drops the default title bar controls, so just those listed appear; there
    // is no maximize button for a window of fixed size.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint);
    window->setWindowTitle(toQt(title));
    window->setFixedSize(clientWidth, clientHeight);
    state.clientArea = new QWidget(window);
    window->setCentralWidget(state.clientArea);
    state.window = window;
    // move() places the outer frame's corner, whereas the fixed size above leaves the frame out.
    window->move(outerLeft, outerTop);
    window->setCursor(Qt::ArrowCursor);
    window->show();
    return true;
}

bool mainWindowExists() { return isUiThread() && !toolkit().window.isNull(); }

bool setWindowIcon(const RgbaImage& icon) {
    Toolkit& state = toolkit();
    if (!isUiThread() || state.window.isNull() || icon.rgba == nullptr || icon.width <= 0 ||
        icon.height <= 0) {
        return false;
    }
    // The image only borrows the caller's pixels, in rows without padding: 32 pixels take 128
    // bytes. The copy below gives the icon memory that does not depend on that buffer.
    const QImage image(icon.rgba, icon.width, icon.height, icon.width * 4, QImage::Format_RGBA8888);
    state.window->setWindowIcon(QIcon(QPixmap::fromImage(image.copy())));
    return true;
}

void closeMainWindow() {
    Toolkit& state = toolkit();
    if (!isUiThread() || state.window.isNull()) {
        return;
    }
    MainWindow* window = state.window;
    // Selections that vanish with their widgets are not the user's doing.
    ProgramChange own;
    forgetWindowContents();
    window->closeForGood();
    delete window;
    state.window = nullptr;
}

MenuId addMenu(const std::string& title) {
    Toolkit& state = toolkit();
    if (!isUiThread() || state.window.isNull()) {
        return -1;
    }
    // menuBar() creates the bar on its first call.
    return rememberMenu(state.window->menuBar()->addMenu(toQt(title)));
}

MenuId addSubmenu(MenuId parent, const std::string& title) {
    QMenu* parentMenu = findMenu(parent);
    if (parentMenu == nullptr) {
        return -1;
    }
    return rememberMenu(parentMenu->addMenu(toQt(title)));
}

bool addMenuItem(MenuId menu, MenuItemId itemId, const std::string& text) {
    QMenu* target = findMenu(menu);
    Toolkit& state = toolkit();
    // Item ids must be unique across all menus, not just within this one, because the event
    // carries nothing but the id.
    if (target == nullptr || state.menuItems.count(itemId) != 0) {
        return false;
    }
    QAction* action = target->addAction(toQt(text));
    QObject::connect(action, &QAction::triggered, action, [itemId] {
        queueEvent({EventKind::Menu, itemId});
    });
    state.menuItems[itemId] = action;
    return true;
}

bool createStatusBar(const std::vector<int32_t>& fieldWidthsPx) {
    Toolkit& state = toolkit();
    if (!isUiThread() || state.window.isNull() || state.statusBar != nullptr) {
        return false;
    }
    auto* bar = new QStatusBar(state.window);
    bar->setSizeGripEnabled(false);
    int32_t left = 0;
    int32_t fieldHeight = 0;
    for (int32_t width : fieldWidthsPx) {
        auto* field = new QLabel(bar);
        field->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        field->setIndent(2);
        field->setTextFormat(Qt::PlainText);
        // Each field starts where the last one ended: widths 150, 100 and 200 give left edges 0,
        // 150 and 250.
        field->setGeometry(left, 0, width, field->sizeHint().height());
        fieldHeight = std::max(fieldHeight, field->sizeHint().height());
        state.statusFields.push_back(field);
        left += width;
    }
    // The labels are outside the bar's layout and so do not count towards its height; the tallest
    // one sets it here.
    bar->setMinimumHeight(fieldHeight);
    bar->installEventFilter(new StatusFieldHeightKeeper(bar));
    state.window->setStatusBar(bar);
    state.statusBar = bar;
    return true;
}

bool setStatusText(int32_t field, const std::string& text) {
    auto& fields = toolkit().statusFields;
    if (!isUiThread() || field < 0 || static_cast<size_t>(field) >= fields.size()) {
        return false;
    }
    QLabel* label = fields[static_cast<size_t>(field)];
    const QString shown = toQt(text);
    // A field is as wide as the window's layout says; a longer text ("Freier Speicher: 121124
    // byte" in 150 pixels) is set narrower rather than cut at the field's edge.
    const int roomPx = label->contentsRect().width() - label->indent() - 1;
    // Fitting starts from the bar's font, not the label's, which may still be narrowed for an
    // earlier text.
    label->setFont(fontFitting(label->parentWidget()->font(), shown, roomPx));
    label->setText(shown);
    return true;
}

std::string statusText(int32_t field) {
    auto& fields = toolkit().statusFields;
    if (!isUiThread() || field < 0 || static_cast<size_t>(field) >= fields.size()) {
        return {};
    }
    return fromQt(fields[static_cast<size_t>(field)]->text());
}

}  // namespace ui
