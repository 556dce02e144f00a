// SPDX-License-Identifier: GPL-3.0-or-later
// Quarvel's widget layer: one fixed-size main window with a menu bar, a status bar of fixed-width
// fields and widgets addressed by small integer IDs, modal message boxes, a blocking wait for the
// next window event, and a way to hand work to the UI thread. It is the only part of the program
// that sees Qt; callers deal in IDs, plain integers and 8-bit Windows-1252 text.
//
// Threads: every function here belongs to the UI thread (the thread that called `initToolkit`),
// except `post`, `checkBoxStateCopy`, `dropDownSelectionCopy` and `isUiThread`, which any thread
// may call. Called from
// another thread, a UI-thread function does nothing and returns its failure value.
//
// Results: creating and setting return false when the ID is unknown, taken already or of the
// wrong kind, or when there is no main window; reading returns -1 or an empty text in those cases.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

using WidgetId = int32_t;
using MenuItemId = int32_t;
using MenuId = int32_t;

// A place in client coordinates of the main window: the area below the menu bar.
struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const Rect&) const = default;
};

// A borrowed image: width * height pixels of red, green, blue, alpha, 8 bits each, rows top-down,
// no row padding, alpha not premultiplied. The layer copies the pixels; the caller keeps them.
struct RgbaImage {
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* rgba = nullptr;
};

enum class WidgetKind {
    Frame,         // group box with a caption; draws only
    ExplorerTree,  // the PC's files under home, "/" and the removable media; text: the selected path
    Tree,          // items of level 0 and 1, expandable
    ReportList,    // rows of column texts under column headers
    Slider,        // horizontal, tick marks below
    TextField,     // single-line edit
    DropDownList,  // non-editable combo box
    CheckBox,
    SpinField,  // numeric field with arrows that stop at the ends
    Label,
    ImageButton,  // push button showing one icon centred, or nothing
};

// ---- Command line --------------------------------------------------------------------------

// What the program's options and the usage text call it.
struct ProgramIdentity {
    std::string name;
    std::string version;
    std::string description;
};

struct CommandLineResult {
    bool openWindow = false;  // no option asked for anything else: start the window
    int exitCode = 0;         // otherwise: end with this (0 after --help or --version, 2 when wrong)
};

// Reads the program's options (--help, --version) before the toolkit starts, without needing a
// display; prints the help or version text to stdout and a wrong option or operand to stderr.
CommandLineResult readCommandLine(int argumentCount, char** arguments, const ProgramIdentity& program);

// ---- Toolkit and window -------------------------------------------------------------------

// Starts the toolkit (the Qt application object) on the calling thread, which becomes the UI
// thread. Returns false when it cannot start (no display, for instance) or has started already.
bool initToolkit();

// Closes the main window if it is still open, drops every queued event and any work posted but
// not yet run, and ends the toolkit. After it `post` drops its work. A later `initToolkit` may
// start again (tests do).
void shutdownToolkit();

// Creates and shows the one main window: title, outer top-left corner on the screen, and the
// client area (menu bar included) of a fixed size. Minimizable, not maximizable, not resizable.
// Its close box queues a close request and never closes the window by itself.
bool createMainWindow(const std::string& title, int32_t outerLeft, int32_t outerTop, int32_t clientWidth,
                      int32_t clientHeight);
bool mainWindowExists();
bool setWindowIcon(const RgbaImage& icon);

// Destroys the main window with its menus, status bar and widgets; every widget ID becomes free.
void closeMainWindow();

// ---- Menu bar ------------------------------------------------------------------------------

// Titles and item texts may mark their access key with '&' before it ("&Datei": Alt+D opens the
// menu); "&&" shows one '&'.
// Appends a menu to the menu bar, or a submenu to a menu; returns its MenuId (>= 0) or -1.
MenuId addMenu(const std::string& title);
MenuId addSubmenu(MenuId parent, const std::string& title);
// Appends a plain text item to a menu. Choosing it queues a menu event with itemId.
bool addMenuItem(MenuId menu, MenuItemId itemId, const std::string& text);
// Gives a menu item a shortcut, shown beside it: keys in Qt's portable form ("Ctrl+Q"), which the
// menu shows in the user's language ("Strg+Q"). Pressing it anywhere in the window chooses the item.
bool setMenuItemShortcut(MenuItemId itemId, const std::string& keys);

// ---- Status bar ----------------------------------------------------------------------------

// Creates the status bar with fields laid out from its left edge, each of the given width.
bool createStatusBar(const std::vector<int32_t>& fieldWidthsPx);
bool setStatusText(int32_t field, const std::string& text);
std::string statusText(int32_t field);

// ---- Creating widgets (children of the main window, created in call order, so a later widget
// ---- lies in front of an earlier one) --------------------------------------------------------

struct ReportColumn {
    std::string caption;
    int32_t widthPx = 0;
};

bool createFrame(WidgetId id, Rect place, const std::string& caption);
bool createExplorerTree(WidgetId id, Rect place);
bool createTree(WidgetId id, Rect place);
bool createReportList(WidgetId id, Rect place, const std::vector<ReportColumn>& columns);
// Range both ends included; position starts at minimum.
bool createSlider(WidgetId id, Rect place, int32_t minimum, int32_t maximum, int32_t tickInterval);
bool createTextField(WidgetId id, Rect place);
// The first item is selected.
bool createDropDownList(WidgetId id, Rect place, const std::vector<std::string>& items);
bool createCheckBox(WidgetId id, Rect place, const std::string& caption, bool ticked);
bool createSpinField(WidgetId id, Rect place, int32_t minimum, int32_t maximum, int32_t value);
bool createLabel(WidgetId id, Rect place, const std::string& text);
// icon may be null: the button then shows no image.
bool createImageButton(WidgetId id, Rect place, const RgbaImage* icon);

// ---- State ---------------------------------------------------------------------------------
// Setting from the program queues no widget event.

int32_t sliderPosition(WidgetId id);
bool setSliderPosition(WidgetId id, int32_t position);  // clamped to the range
int32_t spinNumber(WidgetId id);
bool setSpinNumber(WidgetId id, int32_t number);  // clamped to the range
// Drop-down list: the index of the selected item, -1 when none is or for another kind.
int32_t dropDownSelection(WidgetId id);
// Selects item `index` of a drop-down list; false for an index it does not have.
bool setDropDownSelection(WidgetId id, int32_t index);
// Any thread: the drop-down selection as the UI thread last saw it; -1 for an unknown ID.
int32_t dropDownSelectionCopy(WidgetId id);
// 1 ticked, 0 clear, -1 not a check box.
int32_t checkBoxState(WidgetId id);
bool setCheckBoxState(WidgetId id, bool ticked);
// Any thread: the check box state as the UI thread last saw it; false for an unknown ID.
bool checkBoxStateCopy(WidgetId id);

// ---- Hints and availability ----------------------------------------------------------------

// The text shown when the pointer rests on the widget (Windows-1252); empty for none.
bool setToolTip(WidgetId id, const std::string& text);
std::string toolTip(WidgetId id);
// A disabled widget is drawn greyed and takes no input, so it sends no widget events.
bool setWidgetEnabled(WidgetId id, bool enabled);
bool widgetEnabled(WidgetId id);
// Text field: shown, selectable and copyable, but not editable by the user. False for other kinds.
bool setReadOnly(WidgetId id, bool readOnly);

// How a status bar field is marked beside its text: plain, a warning (dark orange text) or an
// alarm (red, bold), with a tooltip (empty for none).
enum class StatusMarking { Plain, Warning, Alarm };
bool setStatusMarking(int32_t field, StatusMarking marking, const std::string& toolTip);
StatusMarking statusMarking(int32_t field);
std::string statusToolTip(int32_t field);

// ---- Input held back -----------------------------------------------------------------------

// While one lives, the user's clicks and keys on the window are dropped, not kept for later: a
// command that runs on the UI thread (a melody, a transfer) takes no input, and none of it acts
// once the command is over. Input that arrived meanwhile is dropped when the last one ends.
// UI thread; they nest.
class InputDropped {
public:
    InputDropped();
    ~InputDropped();
    InputDropped(const InputDropped&) = delete;
    InputDropped& operator=(const InputDropped&) = delete;
};

// ---- Text ----------------------------------------------------------------------------------
// Explorer tree: the full path of the selection in the system's own encoding (UTF-8), a folder's
//   ending with "/", empty with nothing selected. Not Windows-1252.
// Tree: the text of the selected item, empty with none. Report list: empty.
// Text field, label, frame, check box: its text or caption. Drop-down list: the selected item.
// Spin field: the number as decimal text. Slider, image button: empty.
std::string widgetText(WidgetId id);
// Text field, label, frame, check box. False for the other kinds.
bool setWidgetText(WidgetId id, const std::string& text);

// ---- Items of the tree and the report list -------------------------------------------------
// Tree items are numbered 0, 1, 2 ... in the order they were appended, whatever their level.

// Level 0 appends a top-level item; level 1 a child of the last level-0 item (false when there
// is none). New items start collapsed. Returns the new item's index, or -1.
int32_t appendTreeItem(WidgetId id, int32_t level, const std::string& text);
// A row of column texts given together, separated by '\n'; missing columns stay empty, extra
// texts are dropped. Returns the new row's index, or -1.
int32_t appendReportRow(WidgetId id, const std::string& columnTexts);
// Tree or report list: removes every item (and so the selection).
bool removeAllItems(WidgetId id);
// Tree: items; report list: rows; -1 for other kinds.
int32_t itemCount(WidgetId id);
int32_t selectedTreeItem(WidgetId id);  // -1 when none is selected
// Tree: whether item `index` shows its children, and opening or closing it (no widget event).
bool treeItemExpanded(WidgetId id, int32_t index);
bool setTreeItemExpanded(WidgetId id, int32_t index, bool expanded);
// Tree: the text shown when the pointer rests on item `index`.
bool setTreeItemToolTip(WidgetId id, int32_t index, const std::string& text);
std::string treeItemToolTip(WidgetId id, int32_t index);
int32_t treeItemLevel(WidgetId id, int32_t index);  // 0 or 1; -1 for no such item
std::string treeItemText(WidgetId id, int32_t index);
// Report list: the texts of one row, separated by '\n' as appended (all columns).
std::string reportRowText(WidgetId id, int32_t row);

// ---- Progress of a command that runs on the UI thread -------------------------------------

// Lays a bar over the status bar, filled to done of total (total 0 or less: a busy bar), with
// the text on it, and draws the window at once. The window takes no input meanwhile: clicks and
// keys wait, as they do while any command runs, and so does posted work. False without a window
// and status bar.
bool showProgress(const std::string& text, int64_t done, int64_t total);
// Takes the bar away; the status bar shows again.
void hideProgress();

// ---- Message boxes (modal to the main window; posted work keeps running meanwhile) ---------

void showMessage(const std::string& title, const std::string& text);  // one OK button
bool askYesNo(const std::string& title, const std::string& text);     // true only for Yes

// ---- Dialogs (modal to the main window; posted work keeps running meanwhile) --------------

// One row of a choice dialog: a key the caller knows it by (shown nowhere), and its column texts
// separated by '\n', Windows-1252.
struct ChoiceRow {
    std::string key;
    std::string columnTexts;
};
struct ChoiceDialog {
    std::string title;
    std::vector<ReportColumn> columns;
    std::string acceptText;  // the button that chooses the selected row (also a double click)
    std::string cancelText;
    std::string preferredKey;  // selected first whenever it is listed and the user chose nothing yet
};
// Shows the rows in a list and waits until the user chooses one (the key of the row chosen) or
// cancels (empty). The accept button works only while a row is selected. Off the UI thread or
// without a main window, empty at once.
std::string chooseFromList(const ChoiceDialog& dialog, const std::vector<ChoiceRow>& rows);
// While a choice dialog is open (from posted work): its rows replaced, the user's selection kept
// by key; and the line under the list. False when none is open.
bool updateChoiceRows(const std::vector<ChoiceRow>& rows);
bool setChoiceNote(const std::string& text);

struct PasskeyQuestion {
    std::string title;
    std::string text;             // above the field
    std::string passkey;          // the field's text at first
    std::string rememberCaption;  // the check box under the field, clear at first
    std::string acceptText;
    std::string cancelText;
};
struct PasskeyAnswer {
    std::string passkey;  // four decimal digits
    bool remember = false;
};
// A field that takes four decimal digits, a check box and two buttons; accept works only while
// the field holds four digits. Nothing when cancelled (or off the UI thread).
std::optional<PasskeyAnswer> askPasskey(const PasskeyQuestion& question);

// A file to open, chosen in the toolkit's own file dialog (not the desktop's): it starts in
// `folder` (UTF-8) and lists the files `filter` names ("NXT-Firmware (*.rfw *.bin)"), or, chosen
// in its list, every file. The path chosen (UTF-8), empty when cancelled.
std::string chooseFileToOpen(const std::string& title, const std::string& folder, const std::string& filter);

struct OptionQuestion {
    std::string title;
    std::string text;
    std::string optionCaption;  // a check box under the text
    bool optionTicked = true;   // as it stands at first
    std::string acceptText;
    std::string cancelText;  // the default button: Return alone loses nothing
};
// The text, a check box and two buttons: the check box's state when accepted, nothing when
// cancelled (or off the UI thread).
std::optional<bool> askWithOption(const OptionQuestion& question);

// ---- Settings (the user's, kept by Qt under ~/.config/quarvel/) ----------------------------

// The text stored under the key, empty when none is. Windows-1252.
std::string settingText(const std::string& key);
bool setSettingText(const std::string& key, const std::string& text);

// ---- Popup menus ---------------------------------------------------------------------------

// Shows a popup menu of `items` (Windows-1252) where the last context menu was asked for (at the
// mouse pointer when none was), and waits until the user chooses one, whose index it returns, or
// dismisses the menu (-1). Modal like a message box: posted work keeps running meanwhile. With no
// items, no main window or off the UI thread, -1 at once.
int32_t showPopupMenu(const std::vector<std::string>& items);

// ---- Events --------------------------------------------------------------------------------

enum class EventKind {
    CloseRequest,  // the close box, the system menu's close or the close key
    Widget,        // id is a WidgetId
    Menu,          // id is a MenuItemId
    ContextMenu,   // id is the WidgetId of a tree whose item was right-clicked (after its selection)
};

struct Event {
    EventKind kind = EventKind::CloseRequest;
    int32_t id = -1;
    bool operator==(const Event&) const = default;
};

// A key ("F5", "Del") that, pressed while the window (or, for a scope >= 0, that widget) has the
// focus, queues `event` as if the user had caused it: a click of a button is its widget event.
// Nothing is queued while the event's widget is disabled.
bool addShortcut(const std::string& keys, Event event, WidgetId scope = -1);

// Widget events, by kind: image button click; slider scroll caused by the user (each drag step,
// a click beside the thumb, a key, and the end of each move); check box click; spin field step
// or edit by the user; drop-down choice; text field edit by the user; tree or explorer selection
// changed by the user. Frames, labels and report lists send none.

// Runs the toolkit's event loop until an event is queued, then takes and returns the oldest.
// Posted work runs while it waits. Without a main window nothing can arrive: it returns a close
// request at once.
Event waitEvent();

// Any thread: queues work to run on the UI thread, in posting order, while that thread waits in
// `waitEvent` or in a message box. From the UI thread itself the work also waits its turn.
// Dropped when the toolkit is not running.
void post(std::function<void()> work);

bool isUiThread();

// ---- Text conversion (no Qt; usable by anyone) ---------------------------------------------
// Windows-1252 <-> UTF-8 by the link's code page (link/code_page.h), so every byte string goes
// through and back unchanged. Characters outside Windows-1252, and malformed UTF-8, become '?'.
std::string windows1252ToUtf8(const std::string& text);
std::string utf8ToWindows1252(const std::string& text);

}  // namespace ui
