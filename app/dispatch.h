// SPDX-License-Identifier: GPL-3.0-or-later
// The event loop's dispatch tables, widget ID -> action, menu item ID -> action and widget ID ->
// context menu action, and the dispatcher that acts on one window event. An action takes one
// integer argument given by its table entry (an output port, a tone number, a PortSelector) and
// runs to its end on the UI thread before the next event is taken.
#pragma once

#include "ui/ui.h"

#include <cstdint>
#include <span>

using Action = void (*)(int32_t argument);

struct WidgetAction {
    ui::WidgetId widgetId;
    Action action;
    int32_t argument;
};

struct MenuAction {
    ui::MenuItemId itemId;
    Action action;
    int32_t argument;
};

std::span<const WidgetAction> widgetActions();
std::span<const MenuAction> menuActions();
// Widget ID -> action for a context menu request.
std::span<const WidgetAction> contextMenuActions();

// Acts on one event: a close request sets the quit flag; widget, menu and context menu events run
// the action their table gives; any other ID does nothing.
void dispatchEvent(const ui::Event& event);
