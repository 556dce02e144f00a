// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the widget layer: the two dialogs of ui.h (a list to choose a row from, a passkey
// question) as widgets, so that the layer's test support can find and work them. Private to ui/.
#pragma once

#include "ui/toolkit_state.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace ui::detail {

class ChoiceListDialog : public QDialog {
public:
    ChoiceListDialog(const ChoiceDialog& dialog, QWidget* parent);
    // New rows; the row the user selected stays selected (by key), else the preferred one.
    void setRows(const std::vector<ChoiceRow>& rows);
    void setNote(const std::string& text);
    // The key of the selected row, empty with none.
    std::string selectedKey() const;

    QTreeWidget* list = nullptr;
    QLabel* note = nullptr;
    QPushButton* acceptButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    std::string preferredKey_;
    bool userSelected_ = false;
    bool settingRows_ = false;
};

class PasskeyDialog : public QDialog {
public:
    PasskeyDialog(const PasskeyQuestion& question, QWidget* parent);

    QLabel* text = nullptr;
    QLineEdit* field = nullptr;
    QCheckBox* remember = nullptr;
    QPushButton* acceptButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

}  // namespace ui::detail
