// SPDX-License-Identifier: GPL-3.0-or-later
// Dropping the user's input while a command runs on the UI thread. Qt keeps input that arrives
// while nobody reads it and hands it over later, which would run clicks made during a melody once
// it is over; a filter on the whole application takes such input instead, and, when the last
// InputDropped ends, what is still pending is handled once more with the filter in place, so that
// nothing of it survives the command. Posted work waits meanwhile: it could open a message box,
// which must not meet a filter that takes its clicks.
#include "ui/toolkit_state.h"

#include <QEvent>

namespace ui {

using namespace detail;

namespace {

bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}

class InputDropper : public QObject {
protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        // A shortcut reaches its QShortcut or QAction, which are no widgets of the window.
        if (event->type() == QEvent::Shortcut) {
            return true;
        }
        if (!isUserInput(event->type()) || !target->isWidgetType()) {
            return false;
        }
        const QWidget* window = static_cast<QWidget*>(target)->window();
        return window != nullptr && window == toolkit().window.data();
    }
};

}  // namespace

InputDropped::InputDropped() {
    Toolkit& state = toolkit();
    if (!isUiThread() || !state.application) {
        return;
    }
    if (state.inputDroppedDepth++ == 0) {
        state.inputDropper = new InputDropper();
        state.application->installEventFilter(state.inputDropper);
    }
}

InputDropped::~InputDropped() {
    Toolkit& state = toolkit();
    if (!isUiThread() || state.inputDroppedDepth == 0) {
        return;
    }
    if (--state.inputDroppedDepth == 0) {
        processPendingWithoutPostedWork(true);
        delete state.inputDropper;  // removes itself as a filter
        state.inputDropper = nullptr;
    }
}

}  // namespace ui
