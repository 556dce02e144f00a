// The event loop's two dispatch tables, widget ID -> action and menu item ID -> action, and the
// dispatcher that acts on one window event. An action takes one integer argument given by its
// table entry (an output port, a tone number, a PortSelector) and runs to its end on the UI
// thread before the next event is taken.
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

// Acts on one event: a close request sets the quit flag; widget and menu events run the action
// their table gives; any other ID does nothing.
void dispatchEvent(const ui::Event& event);
