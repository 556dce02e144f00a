// Modal message boxes: a message with OK and a question with Yes and No. Each runs its own event
// loop, so work posted from other threads keeps running while the box is open, but the main
// window takes no input until it closes.
#include "ui/toolkit_state.h"

#include <QMessageBox>

namespace ui {

using namespace detail;

namespace {

// Returns the button that closed the box. Closing it by its title bar or Escape counts as the
// escape button.
QMessageBox::StandardButton runBox(const std::string& title, const std::string& text,
                                   QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton escapeButton) {
    QMessageBox box(QMessageBox::NoIcon, toQt(title), toQt(text), buttons, toolkit().window);
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(escapeButton);
    box.setWindowModality(Qt::ApplicationModal);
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
    return runBox(title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

}  // namespace ui
