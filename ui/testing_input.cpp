// SPDX-License-Identifier: GPL-3.0-or-later
// Test support: input as a user gives it. Clicks and keys go through QTest or real mouse events
// to the widgets, so their own handlers and signals run; selections are made through the views'
// selection models, as a click on an item would make them. Also the event helpers that let a
// test run the toolkit without blocking.
#include "ui/ui_testing.h"

#include "ui/explorer_model.h"
#include "ui/toolkit_state.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>

namespace ui::testing {

using namespace ui::detail;

namespace {

// Finds a widget by its id, feeds it clicks, drags, keys or selections, and reports whether the
// input could be given. Drivers for one kind of widget ask findWidget for that kind before they
// cast to the matching Qt class. Places on sliders and spin fields are computed from the current
// style, so they follow the look in use. Input is delivered before the call returns, except
// through clickFromAnyThread, whose posted events wait for the UI thread's loop. processEvents and
// processEventsUntil run that loop, and takePendingEvent takes from the toolkit's own event queue.
QWidget* widgetOf(WidgetId id) {
    WidgetEntry* entry = findWidget(id);
    return entry != nullptr ? entry->widget.data() : nullptr;
}

// The option a slider paints itself with, rebuilt here because QSlider keeps its own protected.
QStyleOptionSlider sliderOption(const QSlider* slider) {
    QStyleOptionSlider option;
    // Must come before upsideDown is worked out, because initFrom sets the layout direction that
    // step reads.
    option.initFrom(slider);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = slider->orientation();
    option.maximum = slider->maximum();
    option.minimum = slider->minimum();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    // True when the maximum lies left or at the top. Horizontally, inversion and right-to-left
    // layout each flip the slider, so both together cancel out. A vertical slider has its maximum
    // at the top unless inverted.
    option.upsideDown = slider->orientation() == Qt::Horizontal
                            ? slider->invertedAppearance() != (option.direction == Qt::RightToLeft)
                            : !slider->invertedAppearance();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    return option;
}

// The x coordinate (in the slider) where the thumb's left edge stands at `value`.
int thumbLeftAt(const QSlider* slider, int value) {
    const QStyleOptionSlider option = sliderOption(slider);
    const QRect groove =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const QRect thumb =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    // The left edge can travel the groove's width less the thumb's; the 1 is there because
    // QRect::right() is the last pixel inside. A groove from 0 to 209 with a thumb 10 wide gives
    // 209 - 10 + 1 - 0 = 200, so value 25 of 0 to 100 stands at 50, or at 150 when upside down.
    const int span = groove.right() - thumb.width() + 1 - groove.x();
    return groove.x() + QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, span,
                                                        option.upsideDown);
}

// `button` is the one that changed and `held` the buttons down after the change: a press names the
// left button in both, a move has no button, and a release holds none. sendEvent runs the handlers
// at once and does not take ownership, so the event can live on the stack.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

Qt::Key qtKey(Key key) {
    switch (key) {
        case Key::Left:
            return Qt::Key_Left;
        case Key::Right:
            return Qt::Key_Right;
        case Key::Up:
            return Qt::Key_Up;
        case Key::Down:
            return Qt::Key_Down;
        case Key::PageUp:
            return Qt::Key_PageUp;
        case Key::PageDown:
            return Qt::Key_PageDown;
        case Key::Home:
            return Qt::Key_Home;
        case Key::End:
            return Qt::Key_End;
    }
    return Qt::Key_unknown;
}

}  // namespace

// True means the click was sent, not that the widget reacted. Handlers run inside this call, so if
// one opens a modal box with its own event loop, the answer has to be armed beforehand with
// answerNextMessageBox.
bool clickWidget(WidgetId id) {
    QWidget* widget = widgetOf(id);
    if (widget == nullptr) {
        return false;
    }
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    return true;
}

bool clickWidgetAt(WidgetId id, int32_t x, int32_t y) {
    QWidget* widget = widgetOf(id);
    // Coordinates are the widget's own: with a width of 100, x = 99 is accepted and x = 100
    // refused.
    if (widget == nullptr || !widget->rect().contains(x, y)) {
        return false;
    }
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    return true;
}

bool pressKey(WidgetId id, Key key) {
    QWidget* widget = widgetOf(id);
    if (widget == nullptr) {
        return false;
    }
    widget->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(widget, qtKey(key));
    return true;
}

// Drags along x only, in `steps` moves between press and release. A position outside the range is
// clamped first, so a drag to 150 on a slider ending at 100 aims for 100 and can still succeed.
bool dragSlider(WidgetId id, int32_t position, int32_t steps) {
    WidgetEntry* entry = findWidget(id, WidgetKind::Slider);
    if (entry == nullptr || steps < 1) {
        return false;
    }
    auto* slider = static_cast<QSlider*>(entry->widget.data());
    const int start = slider->value();
    const int target = std::clamp(position, slider->minimum(), slider->maximum());
    const QStyleOptionSlider option = sliderOption(slider);
    const QRect thumb =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    // Grab the thumb in its middle and keep that offset, as a hand would.
    const QPoint grab = thumb.center();
    // Distance from the thumb's left edge to the grabbed point. Added to each later thumb
    // position, it keeps the pointer on the same spot of the thumb, so the thumb doesn't jump at
    // the first move.
    const int grabOffset = grab.x() - thumbLeftAt(slider, start);
    sendMouse(slider, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    QPoint at = grab;
    for (int step = 1; step <= steps; ++step) {
        // Multiplying before dividing spreads the rounding and makes the last step land exactly on
        // the target: from 10 to 20 in 4 steps the values are 12, 15, 17 and 20.
        const int value = start + (target - start) * step / steps;
        at = QPoint(thumbLeftAt(slider, value) + grabOffset, grab.y());
        sendMouse(slider, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    }
    sendMouse(slider, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    // Read from the slider, not assumed. Where the range has more values than the thumb has pixels
    // to travel, neighbouring values share a position and the drag can end beside the target.
    return slider->value() == target;
}

bool clickSliderBesideThumb(WidgetId id, bool towardsMaximum) {
    WidgetEntry* entry = findWidget(id, WidgetKind::Slider);
    if (entry == nullptr) {
        return false;
    }
    auto* slider = static_cast<QSlider*>(entry->widget.data());
    const QStyleOptionSlider option = sliderOption(slider);
    const QRect groove =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const QRect thumb =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    // Aims halfway between the thumb and the groove's end on the wanted side, which is the right
    // side unless the slider is upside down. With a groove from 0 to 199 and a thumb from 50 to
    // 59, the right side gives (59 + 199) / 2 = 129 and the left (0 + 50) / 2 = 25.
    const int x = towardsMaximum != option.upsideDown ? (thumb.right() + groove.right()) / 2
                                                      : (groove.left() + thumb.left()) / 2;
    const QPoint at(x, thumb.center().y());
    if (thumb.contains(at) || !groove.contains(at)) {
        return false;  // the thumb stands at that end: there is nothing beside it
    }
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

bool clickSpinArrow(WidgetId id, bool up) {
    WidgetEntry* entry = findWidget(id, WidgetKind::SpinField);
    if (entry == nullptr) {
        return false;
    }
    auto* spin = static_cast<QSpinBox*>(entry->widget.data());
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.buttonSymbols = spin->buttonSymbols();
    option.subControls =
        QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.frame = spin->hasFrame();
    const QRect arrow = spin->style()->subControlRect(
        QStyle::CC_SpinBox, &option, up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, spin);
    // The style gives no rectangle for an arrow the field doesn't have, as when its button symbols
    // are turned off.
    if (arrow.isEmpty()) {
        return false;
    }
    QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, arrow.center());
    return true;
}

bool typeText(WidgetId id, const std::string& text) {
    WidgetEntry* entry = findWidget(id, WidgetKind::TextField);
    if (entry == nullptr) {
        return false;
    }
    auto* field = static_cast<QLineEdit*>(entry->widget.data());
    field->setFocus(Qt::OtherFocusReason);
    // Drops any selection and puts the cursor last, so the typed text is appended and does not
    // replace what is selected: typing "c" into "ab" gives "abc".
    field->end(false);
    QTest::keyClicks(field, toQt(text));
    return true;
}

bool selectExplorerPath(WidgetId id, const std::string& path) {
    WidgetEntry* entry = findWidget(id, WidgetKind::ExplorerTree);
    if (entry == nullptr) {
        return false;
    }
    auto* view = static_cast<QTreeView*>(entry->widget.data());
    // This cast relies on the view holding the ExplorerModel directly, with no proxy model between
    // them.
    auto* model = static_cast<ExplorerModel*>(view->model());
    const QModelIndex index = model->indexOfPath(QString::fromStdString(path));
    if (!index.isValid()) {
        return false;
    }
    // Opens every ancestor, from the nearest upwards; the parent of a top-level item is the
    // invalid index, which ends the loop.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) {
        view->expand(parent);
    }
    view->scrollTo(index);
    view->selectionModel()->setCurrentIndex(index,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

bool selectTreeItem(WidgetId id, int32_t index) {
    WidgetEntry* entry = findWidget(id, WidgetKind::Tree);
    if (entry == nullptr || index < -1 || index >= static_cast<int32_t>(entry->treeItems.size())) {
        return false;
    }
    auto* view = static_cast<QTreeWidget*>(entry->widget.data());
    // Index -1 means no selection. clear() drops the current item as well and emits the change
    // signals, which reset() would not do.
    if (index == -1) {
        view->selectionModel()->clear();
        return true;
    }
    QTreeWidgetItem* item = entry->treeItems[static_cast<size_t>(index)];
    if (item->parent() != nullptr) {
        item->parent()->setExpanded(true);
    }
    view->scrollToItem(item);
    view->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
    return true;
}

bool chooseDropDownItem(WidgetId id, int32_t index) {
    WidgetEntry* entry = findWidget(id, WidgetKind::DropDownList);
    if (entry == nullptr) {
        return false;
    }
    auto* list = static_cast<QComboBox*>(entry->widget.data());
    if (index < 0 || index >= list->count()) {
        return false;
    }
    list->showPopup();
    QAbstractItemView* view = list->view();
    // Only highlights the row in the open list. The Return key below makes the choice, so the box
    // also emits the signals reserved for a user's choice, which setting its index directly would
    // not.
    view->setCurrentIndex(list->model()->index(index, list->modelColumn(), list->rootModelIndex()));
    QTest::keyClick(view, Qt::Key_Return);
    // A choice that was taken closes the list; a list still open means the key was not accepted.
    return !view->isVisible();
}

bool rightClickTreeItem(WidgetId id, int32_t index) {
    WidgetEntry* entry = findWidget(id, WidgetKind::Tree);
    if (entry == nullptr || index < 0 || index >= static_cast<int32_t>(entry->treeItems.size())) {
        return false;
    }
    auto* view = static_cast<QTreeWidget*>(entry->widget.data());
    QTreeWidgetItem* item = entry->treeItems[static_cast<size_t>(index)];
    // An item in a closed branch has an empty visualItemRect, so the parent is opened before the
    // place to click is computed.
    if (item->parent() != nullptr) {
        item->parent()->setExpanded(true);
    }
    view->scrollToItem(item);
    const QPoint at = view->visualItemRect(item).center();
    QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
    // Mouse events sent straight to a widget bring no context menu request with them, so it is
    // sent separately, to the viewport whose coordinates `at` uses. A menu run in its own event
    // loop holds this call until it closes; arm answerNextPopupMenu first.
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &request);
    return true;
}

bool setTreeItemExpanded(WidgetId id, int32_t index, bool expanded) {
    // The ui:: prefix is needed: without it the name would find this function itself and recurse
    // without end.
    return ui::setTreeItemExpanded(id, index, expanded);
}

bool treeItemExpanded(WidgetId id, int32_t index) { return ui::treeItemExpanded(id, index); }

bool triggerMenuItem(MenuItemId itemId) {
    if (!isUiThread()) {
        return false;
    }
    auto& items = toolkit().menuItems;
    auto found = items.find(itemId);
    // trigger() does nothing on a disabled action, so that case is reported as false here.
    if (found == items.end() || !found->second->isEnabled()) {
        return false;
    }
    found->second->trigger();
    return true;
}

bool requestClose() {
    Toolkit& state = toolkit();
    if (!isUiThread() || state.window.isNull()) {
        return false;
    }
    // The same path the close box takes: a close event that the window may refuse.
    state.window->close();
    // True even when the window refused to close; windowInfo tells whether it is still visible.
    return true;
}

void processEvents() {
    if (isUiThread()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // processEvents leaves objects given to deleteLater for an outer loop to delete. Sending
        // those events explicitly deletes them now, so a test can see the result.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool processEventsUntil(const std::function<bool()>& done, int32_t timeoutMs) {
    // Off the UI thread there is no waiting: the condition is checked once.
    if (!isUiThread()) {
        return done();
    }
    QDeadlineTimer deadline(timeoutMs);
    // Wakes the wait below now and then, so that a condition met by another thread is seen.
    QTimer wakeUp;
    wakeUp.start(5);
    while (!done()) {
        if (deadline.hasExpired()) {
            // Checked once more, since the condition may have become true after the loop last
            // looked. A timeout of 0 therefore still gives a true condition its chance, and -1
            // never expires.
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

std::optional<Event> takePendingEvent() {
    if (!isUiThread()) {
        return std::nullopt;
    }
    auto& events = toolkit().events;
    if (events.empty()) {
        return std::nullopt;
    }
    const Event next = events.front();
    events.pop_front();
    return next;
}

// -1 marks a call from another thread, which takePendingEvent cannot tell apart from an empty
// queue.
int32_t pendingEventCount() { return isUiThread() ? static_cast<int32_t>(toolkit().events.size()) : -1; }

}  // namespace ui::testing

namespace ui::testing {

bool pressKeys(WidgetId focus, const std::string& keys) {
    QWidget* widget = widgetOf(focus);
    const QKeySequence sequence(QString::fromStdString(keys));
    if (widget == nullptr || sequence.isEmpty()) {
        return false;
    }
    // Shortcuts act only in the active window, as the window a user types into is.
    widget->window()->activateWindow();
    // Runs the event loop for up to a second, so other pending events may be handled before the
    // keys are sent.
    if (!QTest::qWaitForWindowActive(widget->window(), 1000)) {
        return false;
    }
    widget->setFocus(Qt::OtherFocusReason);
    QTest::keySequence(widget, sequence);
    return true;
}

std::function<void()> clickFromAnyThread(WidgetId id) {
    QWidget* widget = widgetOf(id);
    if (widget == nullptr) {
        return [] {};
    }
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    // The events are made here, on the UI thread; the other thread only hands them to postEvent,
    // which takes events from any thread and owns them from then on. The widget must outlive the
    // call, as the window's widgets do while the window is open.
    auto press = std::make_shared<std::unique_ptr<QMouseEvent>>(std::make_unique<QMouseEvent>(
        QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    auto release = std::make_shared<std::unique_ptr<QMouseEvent>>(std::make_unique<QMouseEvent>(
        QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    // std::function needs a callable that can be copied, which a unique_ptr is not, hence the
    // shared_ptr around each. Copies share the two events, and release() empties the pointers, so
    // a second call posts nothing; if no call is made, the last copy frees them.
    return [receiver = widget, press, release] {
        if (*press) QCoreApplication::postEvent(receiver, press->release());
        if (*release) QCoreApplication::postEvent(receiver, release->release());
    };
}

}  // namespace ui::testing
