// SPDX-License-Identifier: GPL-3.0-or-later
// Modal message boxes: a message with OK and a question with Yes and No. Each runs its own event
// loop, so work posted from other threads keeps running while the box is open, but the main
// window takes no input until it closes.
#include "ui/toolkit_state.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace ui {

using namespace detail;

namespace {

// A box is only as wide as its text and buttons, and the window manager cuts a longer title
// ("Erfo…ich"). The box is made wide enough for its title in the title bar's font, with room
// beside it for the window icon and the title bar's boxes.
void keepRoomForTitle(QMessageBox& box) {
    constexpr int kTitleBarDecorationsPx = 160;
    const QFontMetrics titleFont(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    const int widthPx = titleFont.horizontalAdvance(box.windowTitle()) + kTitleBarDecorationsPx;
    // QMessageBox sizes itself when shown and ignores a minimum width; an item in its grid
    // below everything else is kept.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(widthPx, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());
    }
}

// Returns the button that closed the box. Closing it by its title bar or Escape counts as the
// escape button.
// The escape button is also the default one, which Enter presses: a question is answered Yes only
// by choosing it.
QMessageBox::StandardButton runBox(const std::string& title, const std::string& text,
                                   QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton escapeButton) {
    QMessageBox box(QMessageBox::NoIcon, toQt(title), toQt(text), buttons, toolkit().window);
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(escapeButton);
    box.setDefaultButton(escapeButton);
    box.setWindowModality(Qt::ApplicationModal);
    keepRoomForTitle(box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void showMessage(const std::string& title, const std::string& text) {
    if (!isUiThread()) {
        return;
    }
    runBox(title, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool askYesNo(const std::string& title, const std::string& text) {
    if (!isUiThread()) {
        return false;
    }
    return runBox(title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace ui
