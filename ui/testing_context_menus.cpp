// SPDX-License-Identifier: GPL-3.0-or-later
// Test support: the context menu a right click opens on a widget. The menu runs its own event
// loop while it is open, so a timer inside that loop reads its entries and closes it again.
#include "ui/ui_testing.h"

#include "ui/testing_captions.h"
#include "ui/toolkit_state.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace ui::testing {

using namespace ui::detail;

std::optional<std::vector<std::string>> contextMenuEntries(WidgetId id) {
    WidgetEntry* entry = findWidget(id);
    if (entry == nullptr) {
        return std::nullopt;
    }
    QWidget* widget = entry->widget;
    std::optional<std::vector<std::string>> entries;
    const QDeadlineTimer deadline(5000);
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, &reader, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            if (deadline.hasExpired()) {
                reader.stop();
            }
            return;
        }
        entries.emplace();
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                entries->push_back(captionAsShown(action->text()));
            }
        }
        reader.stop();
        menu->close();
    });
    reader.start(5);
    // The event a right click in the middle of the widget gives; a widget without a menu of its
    // own lets it go unanswered, and the reader then gives up at its deadline.
    const QPoint middle = widget->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, middle, widget->mapToGlobal(middle));
    QCoreApplication::sendEvent(widget, &event);
    while (reader.isActive()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return entries;
}

}  // namespace ui::testing
