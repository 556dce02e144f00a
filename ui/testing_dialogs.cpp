// SPDX-License-Identifier: GPL-3.0-or-later
// Test support: answering the choice and passkey dialogs. Like message boxes they block the
// test's code in their own event loop, so answers are armed beforehand and given by a timer
// that runs inside that loop.
#include "ui/ui_testing.h"

#include "ui/dialogs.h"
#include "ui/testing_captions.h"

#include <QDeadlineTimer>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <deque>

namespace ui::testing {

using namespace ui::detail;

namespace {

// Gives queued answers to choice and passkey dialogs and records what each dialog displayed.
// Arming an answer appends it to the queue of its kind and starts one shared timer. On a tick,
// watch() drops answers that have run out of time, looks for a visible modal dialog of either kind
// and hands it the oldest answer for that kind. The answering function stores the dialog's texts
// before it presses a button, and the matching take function later hands these records over and
// empties the store.
struct ArmedChoice {
    int32_t rowCount;
    std::string rowText;
    bool accept;
    std::string picturePath;
    QDeadlineTimer deadline;
};

struct ArmedPasskey {
    std::optional<std::string> typed;
    bool remember;
    bool accept;
    QDeadlineTimer deadline;
};

// Test-support state, UI thread only.
std::deque<ArmedChoice> armedChoices;
std::vector<ChoiceDialogTexts> answeredChoices;
std::deque<ArmedPasskey> armedPasskeys;
std::vector<PasskeyDialogTexts> answeredPasskeys;
QPointer<QTimer> dialogWatcher;

// Yields null when another kind of modal window is in front, so a message box above the dialog
// uses up no answer.
template <typename Dialog>
Dialog* openDialog() {
    auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
    return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

std::vector<std::string> buttonsOf(QPushButton* accept, QPushButton* cancel) {
    return {captionAsShown(accept->text()), captionAsShown(cancel->text())};
}

ChoiceDialogTexts textsOf(ChoiceListDialog* dialog) {
    ChoiceDialogTexts texts;
    texts.title = fromQt(dialog->windowTitle());
    for (int row = 0; row < dialog->list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = dialog->list->topLevelItem(row);
        QStringList columns;
        for (int column = 0; column < dialog->list->columnCount(); ++column) columns << item->text(column);
        // A row with the columns "A" and "B" becomes "A", a line break and "B"; rowText is
        // searched for in this joined text.
        texts.rows.push_back(fromQt(columns.join(u'\n')));
        if (item->isSelected()) texts.selectedRow = row;
    }
    texts.note = fromQt(dialog->note->text());
    texts.buttons = buttonsOf(dialog->acceptButton, dialog->cancelButton);
    return texts;
}

void answerChoice(ChoiceListDialog* dialog) {
    const ArmedChoice& armed = armedChoices.front();
    // The answer stays at the front and the next tick tries again: with rowCount 3 and two rows
    // listed, nothing is given until a third row appears or the deadline passes.
    if (dialog->list->topLevelItemCount() < armed.rowCount) return;
    // A copy, because pop_front() destroys the element that armed refers to.
    const ArmedChoice answer = armed;
    armedChoices.pop_front();
    // Recorded before the click below, so selectedRow tells what the dialog itself had selected.
    answeredChoices.push_back(textsOf(dialog));
    if (!answer.picturePath.empty()) dialog->grab().save(QString::fromStdString(answer.picturePath), "PNG");
    if (!answer.rowText.empty()) {
        const std::vector<std::string>& rows = answeredChoices.back().rows;
        for (size_t row = 0; row < rows.size(); ++row) {
            // The first row containing the text is clicked. If none does, the selection stays as
            // it was and the button is still pressed.
            if (rows[row].find(answer.rowText) == std::string::npos) continue;
            QTreeWidgetItem* item = dialog->list->topLevelItem(static_cast<int>(row));
            const QRect place = dialog->list->visualItemRect(item);
            QTest::mouseClick(dialog->list->viewport(), Qt::LeftButton, {}, place.center());
            break;
        }
    }
    (answer.accept ? dialog->acceptButton : dialog->cancelButton)->click();
}

void answerPasskey(PasskeyDialog* dialog) {
    const ArmedPasskey answer = armedPasskeys.front();
    armedPasskeys.pop_front();
    answeredPasskeys.push_back({fromQt(dialog->windowTitle()), fromQt(dialog->text->text()),
                                fromQt(dialog->field->text()), captionAsShown(dialog->remember->text()),
                                buttonsOf(dialog->acceptButton, dialog->cancelButton)});
    // Without typed text the field keeps its content; an empty string still clears it, since the
    // Backspace comes first.
    if (answer.typed) {
        dialog->field->selectAll();
        QTest::keyClick(dialog->field, Qt::Key_Backspace);
        QTest::keyClicks(dialog->field, toQt(*answer.typed));
    }
    dialog->remember->setChecked(answer.remember);
    (answer.accept ? dialog->acceptButton : dialog->cancelButton)->click();
}

// Deadlines run from arming and are checked at the front of each queue. An answer armed for 100 ms
// behind one armed for 5000 ms stays queued until the first is gone, and is then dropped as
// expired.
void watch() {
    while (!armedChoices.empty() && armedChoices.front().deadline.hasExpired()) armedChoices.pop_front();
    while (!armedPasskeys.empty() && armedPasskeys.front().deadline.hasExpired()) armedPasskeys.pop_front();
    if (armedChoices.empty() && armedPasskeys.empty()) {
        dialogWatcher->stop();
        return;
    }
    if (auto* choice = openDialog<ChoiceListDialog>(); choice != nullptr && !armedChoices.empty()) {
        answerChoice(choice);
    } else if (auto* passkey = openDialog<PasskeyDialog>(); passkey != nullptr && !armedPasskeys.empty()) {
        answerPasskey(passkey);
    }
}

void startWatching() {
    // The timer belongs to the application and is deleted with it; the QPointer then reads null,
    // and a new timer is made for the next application.
    if (dialogWatcher.isNull()) {
        dialogWatcher = new QTimer(qApp);
        QObject::connect(dialogWatcher, &QTimer::timeout, dialogWatcher, &watch);
    }
    if (!dialogWatcher->isActive()) dialogWatcher->start(5);
}

}  // namespace

void answerNextChoiceDialog(int32_t rowCount, const std::string& rowText, bool accept,
                            const std::string& picturePath, int32_t timeoutMs) {
    if (!isUiThread()) return;
    armedChoices.push_back({rowCount, rowText, accept, picturePath, QDeadlineTimer(timeoutMs)});
    startWatching();
}

std::vector<ChoiceDialogTexts> takeAnsweredChoiceDialogs() {
    std::vector<ChoiceDialogTexts> taken;
    taken.swap(answeredChoices);
    return taken;
}

void answerNextPasskeyDialog(const std::optional<std::string>& typed, bool remember, bool accept,
                             int32_t timeoutMs) {
    if (!isUiThread()) return;
    armedPasskeys.push_back({typed, remember, accept, QDeadlineTimer(timeoutMs)});
    startWatching();
}

std::vector<PasskeyDialogTexts> takeAnsweredPasskeyDialogs() {
    std::vector<PasskeyDialogTexts> taken;
    taken.swap(answeredPasskeys);
    return taken;
}

// QSettings applies a path to objects created afterwards, so call this before the code under test
// opens its settings.
void setSettingsFolder(const std::string& path) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(path));
}

}  // namespace ui::testing
