// SPDX-License-Identifier: GPL-3.0-or-later
// Test support: answering the file dialog and the question with a check box, armed beforehand
// and given by a timer inside the dialog's own event loop, as for the other dialogs.
#include "ui/ui_testing.h"

#include "ui/firmware_dialogs.h"
#include "ui/testing_captions.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <deque>

namespace ui::testing {

using namespace ui::detail;

namespace {

// Answers the file dialog and the check box question from two queues, and keeps the texts each
// dialog showed for the test to collect. The queues and the timer are separate from those for the
// choice and passkey dialogs, so both timers may run at once; each reacts to its own dialog types.
// An answer leaves its queue before it is carried out, and one tick answers at most one dialog.
struct ArmedFile {
    std::string path;
    QDeadlineTimer deadline;
};

struct ArmedOption {
    // No value leaves the box as the dialog set it; true or false forces that state.
    std::optional<bool> tick;
    bool accept;
    std::string picturePath;
    QDeadlineTimer deadline;
};

// Test-support state, UI thread only.
std::deque<ArmedFile> armedFiles;
std::vector<FileDialogTexts> answeredFiles;
std::deque<ArmedOption> armedOptions;
std::vector<OptionQuestionTexts> answeredOptions;
QPointer<QTimer> watcher;

template <typename Dialog>
Dialog* openDialog() {
    auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
    return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

void answerFile(OpenFileDialog* dialog) {
    const ArmedFile answer = armedFiles.front();
    armedFiles.pop_front();
    FileDialogTexts texts;
    texts.title = fromQt(dialog->windowTitle());
    // The folder is recorded as UTF-8, unlike the title and filters, which go through fromQt().
    texts.folder = dialog->directory().absolutePath().toStdString();
    for (const QString& filter : dialog->nameFilters()) texts.filters.push_back(fromQt(filter));
    answeredFiles.push_back(texts);
    // An empty path stands for cancelling; the texts have been recorded by then.
    if (answer.path.empty()) {
        dialog->reject();
        return;
    }
    dialog->selectFile(QString::fromStdString(answer.path));
    // Invoked by name through Qt's meta-object system, which ignores C++ access. The direct
    // connection runs accept() before this call returns, after selectFile() has set the name.
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);  // protected in QFileDialog
}

void answerOption(OptionQuestionDialog* dialog) {
    const ArmedOption answer = armedOptions.front();
    armedOptions.pop_front();
    // Taken before the armed tick is applied, so the recorded check state is the one the dialog
    // opened with or was given since, not the answer's. The picture below shows that same state.
    answeredOptions.push_back(
        {fromQt(dialog->windowTitle()),
         fromQt(dialog->text->text()),
         captionAsShown(dialog->option->text()),
         dialog->option->isChecked(),
         {captionAsShown(dialog->acceptButton->text()), captionAsShown(dialog->cancelButton->text())}});
    if (!answer.picturePath.empty()) dialog->grab().save(QString::fromStdString(answer.picturePath), "PNG");
    // Tests whether a tick was armed, not its value: an armed false gets here and unticks the box.
    if (answer.tick) dialog->option->setChecked(*answer.tick);
    (answer.accept ? dialog->acceptButton : dialog->cancelButton)->click();
}

void watch() {
    while (!armedFiles.empty() && armedFiles.front().deadline.hasExpired()) armedFiles.pop_front();
    while (!armedOptions.empty() && armedOptions.front().deadline.hasExpired()) armedOptions.pop_front();
    // With nothing left to answer the timer stops; arming another answer starts it again through
    // startWatching().
    if (armedFiles.empty() && armedOptions.empty()) {
        watcher->stop();
        return;
    }
    if (auto* file = openDialog<OpenFileDialog>(); file != nullptr && !armedFiles.empty()) {
        answerFile(file);
    } else if (auto* option = openDialog<OptionQuestionDialog>();
               option != nullptr && !armedOptions.empty()) {
        answerOption(option);
    }
}

void startWatching() {
    if (watcher.isNull()) {
        watcher = new QTimer(qApp);
        QObject::connect(watcher, &QTimer::timeout, watcher, &watch);
    }
    if (!watcher->isActive()) watcher->start(5);
}

}  // namespace

void answerNextFileDialog(const std::string& path, int32_t timeoutMs) {
    if (!isUiThread()) return;
    armedFiles.push_back({path, QDeadlineTimer(timeoutMs)});
    startWatching();
}

// Swapping leaves the store empty, so a second call returns just the dialogs answered since the
// first.
std::vector<FileDialogTexts> takeAnsweredFileDialogs() {
    std::vector<FileDialogTexts> taken;
    taken.swap(answeredFiles);
    return taken;
}

void answerNextOptionQuestion(std::optional<bool> tick, bool accept, const std::string& picturePath,
                              int32_t timeoutMs) {
    if (!isUiThread()) return;
    armedOptions.push_back({tick, accept, picturePath, QDeadlineTimer(timeoutMs)});
    startWatching();
}

std::vector<OptionQuestionTexts> takeAnsweredOptionQuestions() {
    std::vector<OptionQuestionTexts> taken;
    taken.swap(answeredOptions);
    return taken;
}

}  // namespace ui::testing
