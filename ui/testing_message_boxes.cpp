// SPDX-License-Identifier: GPL-3.0-or-later
// Test support: reading and answering the modal message box. A box blocks the test's own code
// in its event loop, so answers are armed beforehand and given by a timer that runs inside that
// loop; what each answered box said is kept for the test to read afterwards.
#include "ui/ui_testing.h"

#include "ui/testing_captions.h"
#include "ui/toolkit_state.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>

namespace ui::testing {

using namespace ui::detail;

namespace {

struct ArmedAnswer {
    Answer answer;
    QDeadlineTimer deadline;
};

// Test-support state, UI thread only: answers waiting for a box, and the boxes answered.
std::deque<ArmedAnswer> armedAnswers;
std::vector<MessageBoxTexts> answeredBoxes;
QPointer<QTimer> watcher;

QMessageBox* openBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box != nullptr && box->isVisible() ? box : nullptr;
}

QMessageBox::StandardButton standardButton(Answer answer) {
    switch (answer) {
        case Answer::Ok:
            return QMessageBox::Ok;
        case Answer::Yes:
            return QMessageBox::Yes;
        case Answer::No:
            return QMessageBox::No;
        case Answer::Enter:
            break;
    }
    return QMessageBox::NoButton;
}

MessageBoxTexts textsOf(QMessageBox* box) {
    MessageBoxTexts texts;
    texts.title = fromQt(box->windowTitle());
    texts.text = fromQt(box->text());
    texts.widthPx = box->width();
    for (QAbstractButton* button : box->buttons()) {
        texts.buttons.push_back(captionAsShown(button->text()));
    }
    return texts;
}

void watch() {
    while (!armedAnswers.empty() && armedAnswers.front().deadline.hasExpired()) {
        armedAnswers.pop_front();
    }
    if (armedAnswers.empty()) {
        watcher->stop();
        return;
    }
    QMessageBox* box = openBox();
    if (box == nullptr) {
        return;
    }
    const Answer answer = armedAnswers.front().answer;
    armedAnswers.pop_front();
    answeredBoxes.push_back(textsOf(box));
    if (answer == Answer::Enter) {
        QTest::keyClick(box, Qt::Key_Return);
        return;
    }
    QAbstractButton* button = box->button(standardButton(answer));
    if (button != nullptr) {
        button->click();
        return;
    }
    // An answer the box has no button for is a test meeting another box than it expected: the
    // box is closed all the same, so that the test goes on to fail on what it finds instead of
    // waiting for ever on a box nobody answers.
    box->done(QMessageBox::NoButton);
}

}  // namespace

std::optional<MessageBoxTexts> openMessageBox() {
    if (!isUiThread()) {
        return std::nullopt;
    }
    QMessageBox* box = openBox();
    if (box == nullptr) {
        return std::nullopt;
    }
    return textsOf(box);
}

bool answerMessageBox(Answer answer) {
    if (!isUiThread()) {
        return false;
    }
    QMessageBox* box = openBox();
    QAbstractButton* button = box != nullptr ? box->button(standardButton(answer)) : nullptr;
    if (button == nullptr) {
        return false;
    }
    button->click();
    return true;
}

void answerNextMessageBox(Answer answer, int32_t timeoutMs) {
    if (!isUiThread()) {
        return;
    }
    armedAnswers.push_back({answer, QDeadlineTimer(timeoutMs)});
    if (watcher.isNull()) {
        watcher = new QTimer(qApp);
        QObject::connect(watcher, &QTimer::timeout, watcher, &watch);
    }
    if (!watcher->isActive()) {
        watcher->start(5);
    }
}

int32_t disarmMessageBoxAnswers() {
    const auto armed = static_cast<int32_t>(armedAnswers.size());
    armedAnswers.clear();
    return armed;
}

std::vector<MessageBoxTexts> takeAnsweredMessageBoxes() {
    std::vector<MessageBoxTexts> taken;
    taken.swap(answeredBoxes);
    return taken;
}

}  // namespace ui::testing
