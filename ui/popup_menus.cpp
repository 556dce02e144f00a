// SPDX-License-Identifier: GPL-3.0-or-later
// Popup menus: a list of choices shown where the user asked for a context menu, run in its own
// event loop until one is chosen or the menu is dismissed.
#include "ui/toolkit_state.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace ui {

using namespace detail;

int32_t showPopupMenu(const std::vector<std::string>& items) {
    Toolkit& state = toolkit();
    if (!isUiThread() || state.window.isNull() || items.empty()) {
        return -1;
    }
    QMenu menu(state.window);
    std::vector<QAction*> actions;
    for (const std::string& item : items) {
        actions.push_back(menu.addAction(toQt(item)));
    }
    const QPoint at = state.contextMenuPosition.value_or(QCursor::pos());
    state.contextMenuPosition.reset();
    QAction* chosen = menu.exec(at);
    for (size_t i = 0; i < actions.size(); ++i) {
        if (actions[i] == chosen) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

}  // namespace ui
