// SPDX-License-Identifier: GPL-3.0-or-later
// The dispatcher: one window event in, the action of its table row run. It examines no result.
#include "app/dispatch.h"

#include "app/command_availability.h"
#include "app/quit.h"

namespace {

template <typename Row>
void runRow(std::span<const Row> table, int32_t id, int32_t Row::*key) {
    for (const Row& row : table) {
        if (row.*key == id) {
            row.action(row.argument);
            return;
        }
    }
}

}  // namespace

void dispatchEvent(const ui::Event& event) {
    switch (event.kind) {
        case ui::EventKind::CloseRequest:
            requestQuit(0);
            return;
        case ui::EventKind::Widget:
            runRow(widgetActions(), event.id, &WidgetAction::widgetId);
            break;
        case ui::EventKind::Menu:
            runRow(menuActions(), event.id, &MenuAction::itemId);
            break;
        case ui::EventKind::ContextMenu:
            runRow(contextMenuActions(), event.id, &WidgetAction::widgetId);
            break;
    }
    // A selection, a connection or a command may have changed what the buttons can do.
    updateCommandAvailability();
}
