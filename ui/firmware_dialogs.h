// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the widget layer: the file dialog and the question with a check box of ui.h, as widgets
// the layer's test support can find and work. Private to ui/.
#pragma once

#include "ui/toolkit_state.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

namespace ui::detail {

// Qt's own file dialog rather than the desktop's, which lives in another process and which a
// test could not answer.
class OpenFileDialog : public QFileDialog {
public:
    OpenFileDialog(const std::string& title, const std::string& folder, const std::string& filter,
                   QWidget* parent);
};

class OptionQuestionDialog : public QDialog {
public:
    OptionQuestionDialog(const OptionQuestion& question, QWidget* parent);

    QLabel* text = nullptr;
    QCheckBox* option = nullptr;
    QPushButton* acceptButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

}  // namespace ui::detail
