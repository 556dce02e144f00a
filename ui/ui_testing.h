// SPDX-License-Identifier: GPL-3.0-or-later
// Test support for the widget layer (target `quarvelui_testing`): acting on the window like a
// user does (mouse clicks and key presses through QTest, so the real widget code and signals
// run), answering modal message boxes, and reading back what the window shows. For GUI tests on
// Qt's offscreen platform; the program itself never links it. UI thread only, like ui.h.
//
// Acting functions deliver input synchronously: when they return, the resulting event (if any)
// is queued and can be taken with `ui::waitEvent()` or `takePendingEvent()`.
#pragma once

#include "ui/ui.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui::testing {

// ---- Watching a command's progress ---------------------------------------------------------

// Called with each progress the window shows (text, done, total), right after the bar changed
// and before the window is drawn; an empty function stops it. The window still takes no input.
void onProgressShown(std::function<void(const std::string& text, int64_t done, int64_t total)> observer);
// Whether the progress bar is shown at all.
bool progressBarVisible();

// ---- Acting like a user ------------------------------------------------------------------

// A left click in the middle of the widget (button, check box, ...).
bool clickWidget(WidgetId id);
// A left click at a point in the widget's own coordinates (a slider's groove beside its thumb).
bool clickWidgetAt(WidgetId id, int32_t x, int32_t y);

enum class Key { Left, Right, Up, Down, PageUp, PageDown, Home, End };
// One key press and release with the widget focused (slider, spin field, tree).
bool pressKey(WidgetId id, Key key);

// Presses the slider's thumb, moves the mouse in `steps` moves to where the thumb stands at
// `position`, and releases it. Each move the slider reports is a widget event, and the release
// is one more.
bool dragSlider(WidgetId id, int32_t position, int32_t steps);

// Clicks the slider's groove halfway between its thumb and one end, which pages the thumb
// towards that end.
bool clickSliderBesideThumb(WidgetId id, bool towardsMaximum);

// Clicks the up or down arrow of a spin field once.
bool clickSpinArrow(WidgetId id, bool up);

// Types into a text field (appends to its text), as keystrokes. Windows-1252 text.
bool typeText(WidgetId id, const std::string& text);

// Makes the entry at `path` (UTF-8) the explorer tree's selection, as a click on it would,
// expanding its parents. False when the model has no such entry.
bool selectExplorerPath(WidgetId id, const std::string& path);
// Makes tree item `index` the selection as a click would; -1 clears the selection.
bool selectTreeItem(WidgetId id, int32_t index);
// Expands or collapses a tree item as a click on its arrow would.
bool setTreeItemExpanded(WidgetId id, int32_t index, bool expanded);
bool treeItemExpanded(WidgetId id, int32_t index);

// Opens the widget's context menu as a right click in its middle does, reads the
// captions of its entries (separators left out) and closes it again. Nothing when no menu opened.
std::optional<std::vector<std::string>> contextMenuEntries(WidgetId id);
// Opens a drop-down list's popup and picks item `index` in it with the keyboard, as a user does:
// one widget event, also when the item was selected already.
bool chooseDropDownItem(WidgetId id, int32_t index);
// A right click on tree item `index` (expanding its parent and scrolling it into view first): the
// press selects it, then the tree is asked for its context menu.
bool rightClickTreeItem(WidgetId id, int32_t index);

// Gives the widget the focus and types a key sequence in Qt's portable form ("F5", "Del",
// "Ctrl+Q", "Alt+D"), as a user's keyboard would: shortcuts and access keys act on it.
bool pressKeys(WidgetId focus, const std::string& keys);
// For a click that comes while the UI thread is busy (in a command): made on the UI thread, the
// returned function may be called from any thread, once, and queues a press and a release in the
// middle of the widget, which the UI thread receives whenever it next handles events.
std::function<void()> clickFromAnyThread(WidgetId id);

// Chooses a menu item as a click on it would.
bool triggerMenuItem(MenuItemId itemId);
// Asks the main window to close, as its close box does.
bool requestClose();

// ---- Message boxes -----------------------------------------------------------------------

// Enter is the Return key pressed in the box: it answers with the box's default button.
enum class Answer { Ok, Yes, No, Enter };

struct MessageBoxTexts {
    std::string title;                 // Windows-1252
    std::string text;                  // Windows-1252
    std::vector<std::string> buttons;  // captions as shown ("OK", "Ja", "Nein"), in order
    int32_t widthPx = 0;               // the box's width as shown
};

// The open modal message box, if there is one.
std::optional<MessageBoxTexts> openMessageBox();
// Presses a button of the open message box; false when none is open or it lacks that button.
bool answerMessageBox(Answer answer);

// Arms a watcher that, as soon as a message box is open (it runs inside the box's own event
// loop), records its texts and presses `answer`. Call it before the action that opens the box.
// The watcher gives up after `timeoutMs` without a box.
void answerNextMessageBox(Answer answer, int32_t timeoutMs = 10000);
// Drops the answers still armed; returns how many there were (boxes that never opened).
int32_t disarmMessageBoxAnswers();
// The boxes the watchers answered, oldest first; taking them empties the record.
std::vector<MessageBoxTexts> takeAnsweredMessageBoxes();

// ---- Dialogs -----------------------------------------------------------------------------

struct ChoiceDialogTexts {
    std::string title;
    std::vector<std::string> rows;  // column texts separated by '\n'
    int32_t selectedRow = -1;       // as the dialog showed it when answered
    std::string note;
    std::vector<std::string> buttons;
};
// Arms a watcher that, once a choice dialog is open with at least `rowCount` rows, records it
// (and saves a picture of it to `picturePath` as PNG when that is not empty), selects the first
// row containing `rowText` as a click would (none: keeps the selection) and presses accept, or
// cancel when `accept` is false. It gives up after `timeoutMs`.
void answerNextChoiceDialog(int32_t rowCount, const std::string& rowText, bool accept,
                            const std::string& picturePath = {}, int32_t timeoutMs = 10000);
std::vector<ChoiceDialogTexts> takeAnsweredChoiceDialogs();

struct PasskeyDialogTexts {
    std::string title;
    std::string text;
    std::string passkey;  // the field's text when it opened
    std::string rememberCaption;
    std::vector<std::string> buttons;
};
// Arms a watcher that, once a passkey dialog is open, records it, replaces the field's text by
// typing `typed` (nothing: keeps it), sets the check box to `remember` and presses accept, or
// cancel when `accept` is false. It gives up after `timeoutMs`.
void answerNextPasskeyDialog(const std::optional<std::string>& typed, bool remember, bool accept,
                             int32_t timeoutMs = 10000);
std::vector<PasskeyDialogTexts> takeAnsweredPasskeyDialogs();

struct FileDialogTexts {
    std::string title;
    std::string folder;  // the folder it showed when answered (UTF-8)
    std::vector<std::string> filters;
};
// Arms a watcher that, once a file dialog is open, records it and chooses `path` (UTF-8), or
// cancels it for an empty path. It gives up after `timeoutMs`.
void answerNextFileDialog(const std::string& path, int32_t timeoutMs = 10000);
std::vector<FileDialogTexts> takeAnsweredFileDialogs();

struct OptionQuestionTexts {
    std::string title;
    std::string text;
    std::string optionCaption;
    bool optionTicked = false;  // as it stood when answered
    std::vector<std::string> buttons;
};
// Arms a watcher that, once a question with a check box is open, records it (and saves a picture
// of it to `picturePath` as PNG when that is not empty), sets the check box to `tick` (nothing:
// leaves it) and presses accept, or cancel when `accept` is false. It gives up after `timeoutMs`.
void answerNextOptionQuestion(std::optional<bool> tick, bool accept, const std::string& picturePath = {},
                              int32_t timeoutMs = 10000);
std::vector<OptionQuestionTexts> takeAnsweredOptionQuestions();

// Where Qt keeps the user's settings (ui::settingText), for tests that must not touch the
// user's own.
void setSettingsFolder(const std::string& path);

// ---- Popup menus -------------------------------------------------------------------------

// Arms a watcher that, as soon as a popup menu is open, records its items and chooses the one
// whose text is `item` (Windows-1252), or dismisses the menu when it has none such (an empty text
// always dismisses it). Call it before the action that opens the menu; it gives up after
// `timeoutMs` without a menu.
void answerNextPopupMenu(const std::string& item, int32_t timeoutMs = 10000);
// The item texts of the popup menus the watchers answered, oldest first; taking them empties the
// record.
std::vector<std::vector<std::string>> takeAnsweredPopupMenus();

// ---- Events ------------------------------------------------------------------------------

// Runs the toolkit's pending events and posted work without waiting.
void processEvents();
// Runs the toolkit's event loop until `done()` holds or `timeoutMs` passes; returns `done()`.
bool processEventsUntil(const std::function<bool()>& done, int32_t timeoutMs);
// Takes the oldest queued event without waiting.
std::optional<Event> takePendingEvent();
int32_t pendingEventCount();

// ---- Reading the window ------------------------------------------------------------------

struct WindowInfo {
    std::string title;        // Windows-1252
    Rect outer;               // frame geometry on the screen (the platform may add no frame)
    int32_t clientWidth = 0;  // the area below the title bar, menu bar included
    int32_t clientHeight = 0;
    int32_t menuBarHeight = 0;  // 0 without a menu bar
    bool fixedSize = false;     // minimum size == maximum size == client size
    bool minimizeBox = false;
    bool maximizeBox = false;
    bool closeBox = false;
    bool visible = false;
    bool hasIcon = false;
    Rect statusBar;  // in window coordinates (0,0 = client top-left); empty without
};
std::optional<WindowInfo> windowInfo();

struct MenuEntry {
    std::string text;                // Windows-1252
    MenuItemId itemId = -1;          // -1 for a menu or submenu
    std::vector<MenuEntry> entries;  // a menu's or submenu's contents, in order
    bool separator = false;
    bool checkable = false;
    std::string shortcut;  // empty when there is none
    bool hasIcon = false;
    char accessKey = 0;  // the underlined letter of its text (text has no '&' marker), 0 for none
};
// The menu bar's menus in order.
std::vector<MenuEntry> menuBar();

struct StatusField {
    int32_t left = 0;  // in status bar coordinates
    int32_t width = 0;
    std::string text;  // Windows-1252
};
std::vector<StatusField> statusFields();

struct WidgetInfo {
    WidgetId id = -1;
    WidgetKind kind = WidgetKind::Frame;
    Rect place;  // client coordinates, as created
    bool visible = false;
    bool enabled = false;
    std::string text;     // as ui::widgetText
    int32_t minimum = 0;  // slider, spin field
    int32_t maximum = 0;
    int32_t value = 0;                  // slider position, spin number, check box state
    bool tickMarks = false;             // slider
    bool wraps = false;                 // spin field
    bool editable = false;              // drop-down list
    std::vector<std::string> items;     // drop-down items; tree item texts; report rows ('\n')
    std::vector<ReportColumn> columns;  // report list headers
    int32_t iconWidth = 0;              // image button: size of the icon shown, 0 without
    int32_t iconHeight = 0;
    std::vector<std::string> explorerTopPaths;  // explorer tree: its top entries, in order
    std::vector<std::string> explorerOpenTops;  // explorer tree: the top entries expanded
    bool readOnly = false;                      // text field
    std::string toolTip;                        // Windows-1252; empty for none
};
std::optional<WidgetInfo> widgetInfo(WidgetId id);
// Draws the main window as the screen shows it, with the tooltip and the message boxes open
// above it at their places, into a PNG file. False when there is no window or it cannot be written.
bool saveScreenPicture(const std::string& path);
// Shows the widget's tooltip at the widget, as resting the pointer on it does.
bool showToolTip(WidgetId id);

// Every widget ID in creation order.
std::vector<WidgetId> widgetIds();
// Searches every text the window shows (title, menus, status bar, widgets' texts and items,
// column headers, tooltips) for a Windows-1252 text; true when some text contains it.
bool windowShowsText(const std::string& text);

}  // namespace ui::testing
