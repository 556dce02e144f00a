// SPDX-License-Identifier: GPL-3.0-or-later
// The choice list and the passkey question: small modal dialogs, each with its own event loop,
// so that posted work (a search filling the list) keeps running while they are open.
#include "ui/dialogs.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QVBoxLayout>

namespace ui {

using namespace detail;

namespace detail {

namespace {

// Runs the two dialogs and reads and writes the stored settings. chooseFromList fills a
// ChoiceListDialog on the stack and publishes its address in toolkit().choiceDialog for as long as
// exec runs. Work done by that event loop reaches the open list through this pointer, by
// updateChoiceRows and setChoiceNote, which return false when no list is open. askPasskey needs no
// such pointer: it reads the widgets once exec has returned. The dialog functions give up off the
// UI thread, and the two that open a dialog also need toolkit().window.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kPasskeyDigits = 4;

// Hands the buttons back through `accept` and `cancel`, which the constructors point at their own
// members. The dialog owns the box as its parent; the caller still has to put it into the layout.
QDialogButtonBox* buttonBox(QDialog* dialog, const std::string& acceptText, const std::string& cancelText,
                            QPushButton** accept, QPushButton** cancel) {
    auto* buttons = new QDialogButtonBox(dialog);
    *accept = buttons->addButton(toQt(acceptText), QDialogButtonBox::AcceptRole);
    *cancel = buttons->addButton(toQt(cancelText), QDialogButtonBox::RejectRole);
    (*accept)->setDefault(true);
    // The box only emits signals; these connections are what ends exec with Accepted or Rejected.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

ChoiceListDialog::ChoiceListDialog(const ChoiceDialog& dialog, QWidget* parent)
    : QDialog(parent), preferredKey_(dialog.preferredKey) {
    setWindowTitle(toQt(dialog.title));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    list = new QTreeWidget(this);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAllColumnsShowFocus(true);
    QStringList headers;
    int widthPx = 0;
    for (const ReportColumn& column : dialog.columns) {
        headers << toQt(column.caption);
        widthPx += column.widthPx;
    }
    // This creates the columns too, so it comes before the widths, and setRows relies on the
    // resulting columnCount.
    list->setHeaderLabels(headers);
    for (int i = 0; i < static_cast<int>(dialog.columns.size()); ++i)
        list->setColumnWidth(i, dialog.columns[static_cast<size_t>(i)].widthPx);
    list->setMinimumWidth(widthPx + 4);
    layout->addWidget(list);
    note = new QLabel(this);
    layout->addWidget(note);
    layout->addWidget(buttonBox(this, dialog.acceptText, dialog.cancelText, &acceptButton, &cancelButton));
    acceptButton->setEnabled(false);
    // Also runs when setRows clears or selects rows; settingRows_ keeps those changes from
    // counting as the user's choice.
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!settingRows_) userSelected_ = true;
        acceptButton->setEnabled(!list->selectedItems().isEmpty());
    });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
}

void ChoiceListDialog::setRows(const std::vector<ChoiceRow>& rows) {
    // Read before clear, which deletes the items that hold the keys.
    const std::string keep = userSelected_ ? selectedKey() : preferredKey_;
    settingRows_ = true;
    list->clear();
    for (const ChoiceRow& row : rows) {
        auto* item = new QTreeWidgetItem(list);
        // One string holds all the cells, split at newlines: with two columns, "a\nb\nc" shows a
        // and b and drops c, while "a" leaves the second cell blank.
        const QStringList texts = toQt(row.columnTexts).split(u'\n');
        for (int i = 0; i < texts.size() && i < list->columnCount(); ++i) item->setText(i, texts[i]);
        item->setData(0, kKeyRole, QString::fromStdString(row.key));
        // An empty `keep` means no row is wanted, so a row with an empty key is not selected by
        // it.
        if (!keep.empty() && row.key == keep) item->setSelected(true);
    }
    settingRows_ = false;
    acceptButton->setEnabled(!list->selectedItems().isEmpty());
}

void ChoiceListDialog::setNote(const std::string& text) { note->setText(toQt(text)); }

// Empty with no selection, which chooseFromList passes on just like a cancelled dialog.
std::string ChoiceListDialog::selectedKey() const {
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? std::string() : selected.front()->data(0, kKeyRole).toString().toStdString();
}

PasskeyDialog::PasskeyDialog(const PasskeyQuestion& question, QWidget* parent) : QDialog(parent) {
    setWindowTitle(toQt(question.title));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    text = new QLabel(toQt(question.text), this);
    // Shown literally, so characters that look like markup are not interpreted.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    field = new QLineEdit(toQt(question.passkey), this);
    field->setMaxLength(kPasskeyDigits);
    // Accepts fewer than four digits so that the user can type them one by one; the length check
    // below decides when the answer is complete.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), field));
    layout->addWidget(field);
    remember = new QCheckBox(toQt(question.rememberCaption), this);
    layout->addWidget(remember);
    layout->addWidget(
        buttonBox(this, question.acceptText, question.cancelText, &acceptButton, &cancelButton));
    // "12" keeps the button disabled, "1234" enables it.
    const auto check = [this] { acceptButton->setEnabled(field->text().size() == kPasskeyDigits); };
    connect(field, &QLineEdit::textChanged, this, check);
    // Called once by hand, because the text given at construction was set before the connection
    // existed.
    check();
}

}  // namespace detail

std::string chooseFromList(const ChoiceDialog& dialog, const std::vector<ChoiceRow>& rows) {
    if (!isUiThread() || toolkit().window.isNull()) return {};
    ChoiceListDialog box(dialog, toolkit().window);
    box.setRows(rows);
    toolkit().choiceDialog = &box;
    const int result = box.exec();
    // Cleared before `box` goes out of scope, so that later updates find no dialog.
    toolkit().choiceDialog = nullptr;
    return result == QDialog::Accepted ? box.selectedKey() : std::string();
}

bool updateChoiceRows(const std::vector<ChoiceRow>& rows) {
    if (!isUiThread() || toolkit().choiceDialog.isNull()) return false;
    toolkit().choiceDialog->setRows(rows);
    return true;
}

bool setChoiceNote(const std::string& text) {
    if (!isUiThread() || toolkit().choiceDialog.isNull()) return false;
    toolkit().choiceDialog->setNote(text);
    return true;
}

// nullopt covers cancelling as well as not being able to ask. The passkey stays text, so "0042"
// keeps its leading zeros.
std::optional<PasskeyAnswer> askPasskey(const PasskeyQuestion& question) {
    if (!isUiThread() || toolkit().window.isNull()) return std::nullopt;
    PasskeyDialog box(question, toolkit().window);
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return PasskeyAnswer{box.field->text().toStdString(), box.remember->isChecked()};
}

namespace {

// Qt keeps them in ~/.config/quarvel/quarvel.conf ($XDG_CONFIG_HOME when set).
QSettings userSettings() { return QSettings(QStringLiteral("quarvel"), QStringLiteral("quarvel")); }

}  // namespace

// A key that was never stored reads as empty text, the same as a stored empty one.
std::string settingText(const std::string& key) {
    return fromQt(userSettings().value(QString::fromStdString(key)).toString());
}

bool setSettingText(const std::string& key, const std::string& text) {
    QSettings settings = userSettings();
    settings.setValue(QString::fromStdString(key), toQt(text));
    // Writes now rather than later, so that the status below reflects whether the write worked.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace ui
