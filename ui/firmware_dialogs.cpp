// SPDX-License-Identifier: GPL-3.0-or-later
// The file dialog to open a file with, and the question with one check box: modal, each with its
// own event loop, so that posted work keeps running while they are open.
#include "ui/firmware_dialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QVBoxLayout>

namespace ui {

using namespace detail;

namespace detail {

OpenFileDialog::OpenFileDialog(const std::string& title, const std::string& folder, const std::string& filter,
                               QWidget* parent)
    : QFileDialog(parent, toQt(title), QString::fromStdString(folder)) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setWindowModality(Qt::ApplicationModal);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setNameFilters({toQt(filter), tr("*")});
}

OptionQuestionDialog::OptionQuestionDialog(const OptionQuestion& question, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(toQt(question.title));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    text = new QLabel(toQt(question.text), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    option = new QCheckBox(toQt(question.optionCaption), this);
    option->setChecked(question.optionTicked);
    layout->addWidget(option);
    auto* buttons = new QDialogButtonBox(this);
    acceptButton = buttons->addButton(toQt(question.acceptText), QDialogButtonBox::AcceptRole);
    cancelButton = buttons->addButton(toQt(question.cancelText), QDialogButtonBox::RejectRole);
    // Nothing is lost by Return alone: cancelling is the default.
    cancelButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

}  // namespace detail

std::string chooseFileToOpen(const std::string& title, const std::string& folder, const std::string& filter) {
    if (!isUiThread() || toolkit().window.isNull()) return {};
    OpenFileDialog dialog(title, folder, filter, toolkit().window);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().front()).toStdString();
}

std::optional<bool> askWithOption(const OptionQuestion& question) {
    if (!isUiThread() || toolkit().window.isNull()) return std::nullopt;
    OptionQuestionDialog dialog(question, toolkit().window);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.option->isChecked();
}

}  // namespace ui
