// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's life (starting and ending the Qt application), the UI thread, the queue of
// window events with the blocking `waitEvent`, work handed over from other threads (`post`), and
// the any-thread copies of check box states.
#include "ui/toolkit_state.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QObject>
#include <QTranslator>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

namespace ui {
namespace detail {
namespace {

std::atomic<std::thread::id> uiThreadId{};

// Posted work waits in our own queue; Qt's event queue only carries a wake-up for each piece.
// Keeping the work itself behind our mutex makes the hand-over between threads visible to the
// thread sanitizer, which does not see Qt's own locking. The target is null while the toolkit
// is not running, so that a post racing with shut-down is dropped.
std::mutex postMutex;
std::deque<std::function<void()>> postedWork;

// Runs on the UI thread: takes the oldest piece of work and runs it outside the lock, so that
// the work may post more.
// Above 0 while the window draws itself amid a command: posted work then waits (a poller's
// update must not land amid a refresh that is filling the tree), and the wake-ups it swallowed
// are sent again afterwards.
int postedWorkHeld = 0;
size_t heldWakeUps = 0;

void runOnePostedWork() {
    std::function<void()> work;
    {
        std::lock_guard lock(postMutex);
        if (postedWorkHeld > 0) {
            ++heldWakeUps;
            return;
        }
        if (postedWork.empty()) {
            return;
        }
        work = std::move(postedWork.front());
        postedWork.pop_front();
    }
    work();
}

// Receives the wake-ups. They are bare events of a type of our own: nothing of ours travels in
// them, and our code never reads them.
class PostTarget : public QObject {
protected:
    void customEvent(QEvent* /*wakeUp*/) override { runOnePostedWork(); }
};

constexpr auto wakeUpEvent = static_cast<QEvent::Type>(QEvent::User + 1);
PostTarget* postTarget = nullptr;

// The copies other threads read: check box states and drop-down selections.
std::mutex checkBoxCopyMutex;
std::map<WidgetId, bool> checkBoxCopies;
std::map<WidgetId, int32_t> dropDownCopies;

// The loop `waitEvent` runs while the queue is empty; queueing an event ends it.
QEventLoop* waitingLoop = nullptr;

bool displayAvailable() {
    auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && value[0] != '\0';
    };
    // Qt aborts the process when its platform cannot start, so tell it apart before: with no
    // platform named and no display to talk to, the default platform would fail.
    return isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

// Qt wants a runtime folder of the user's own while it starts, and complains on stderr when
// $XDG_RUNTIME_DIR names none. Without one it gets a private folder for its start only: the
// variable is put back afterwards, since other parts of the program (the driver looking for
// simulated bricks) read it and must see what the user set. Returns the folder made, or empty.
std::string makeRuntimeFolderIfMissing() {
    const char* current = std::getenv("XDG_RUNTIME_DIR");
    if (current != nullptr && current[0] != '\0') {
        return {};
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-qt-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {  // mode 0700, as Qt requires
        return {};
    }
    return pattern;
}

// Qt's own texts (standard buttons, the edit fields' context menus) in German, from the
// translations installed with Qt. Without them Qt shows its English texts.
void installGermanQtTexts(QApplication& application) {
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

}  // namespace

Toolkit& toolkit() {
    static Toolkit state;
    return state;
}

void processPendingWithoutPostedWork(bool withInput) {
    if (!isUiThread()) {
        return;
    }
    ++postedWorkHeld;
    QCoreApplication::processEvents(withInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    --postedWorkHeld;
    std::lock_guard lock(postMutex);
    for (; heldWakeUps > 0; --heldWakeUps) {
        if (postTarget != nullptr) {
            QCoreApplication::postEvent(postTarget, new QEvent(wakeUpEvent));
        }
    }
}

void drawPendingWithoutInput() { processPendingWithoutPostedWork(false); }

WidgetEntry* findWidget(WidgetId id) {
    if (!isUiThread()) {
        return nullptr;
    }
    auto& widgets = toolkit().widgets;
    auto found = widgets.find(id);
    if (found == widgets.end() || found->second.widget.isNull()) {
        return nullptr;
    }
    return &found->second;
}

WidgetEntry* findWidget(WidgetId id, WidgetKind kind) {
    WidgetEntry* entry = findWidget(id);
    return entry != nullptr && entry->kind == kind ? entry : nullptr;
}

void queueEvent(Event event) {
    toolkit().events.push_back(event);
    if (waitingLoop != nullptr) {
        waitingLoop->quit();
    }
}

void queueUserWidgetEvent(WidgetId id) {
    if (toolkit().programChangeDepth == 0) {
        queueEvent({EventKind::Widget, id});
    }
}

QString toQt(const std::string& windows1252) {
    return QString::fromStdString(windows1252ToUtf8(windows1252));
}

std::string fromQt(const QString& text) { return utf8ToWindows1252(text.toStdString()); }

void storeCheckBoxCopy(WidgetId id, bool ticked) {
    std::lock_guard lock(checkBoxCopyMutex);
    checkBoxCopies[id] = ticked;
}

void storeDropDownCopy(WidgetId id, int32_t index) {
    std::lock_guard lock(checkBoxCopyMutex);
    dropDownCopies[id] = index;
}

void forgetWidgetCopies() {
    std::lock_guard lock(checkBoxCopyMutex);
    checkBoxCopies.clear();
    dropDownCopies.clear();
}

}  // namespace detail

using namespace detail;

bool isUiThread() { return uiThreadId.load() == std::this_thread::get_id(); }

bool initToolkit() {
    Toolkit& state = toolkit();
    if (state.application || !displayAvailable()) {
        return false;
    }
    // QApplication keeps references to these for its whole life.
    static int argumentCount = 1;
    static char programName[] = "quarvel";
    static char* arguments[] = {programName, nullptr};
    const bool runtimeVariableWasEmpty = std::getenv("XDG_RUNTIME_DIR") != nullptr;
    const std::string runtimeFolder = makeRuntimeFolderIfMissing();
    if (!runtimeFolder.empty()) {
        setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
    }
    state.application = std::make_unique<QApplication>(argumentCount, arguments);
    if (!runtimeFolder.empty()) {
        if (runtimeVariableWasEmpty) {
            setenv("XDG_RUNTIME_DIR", "", 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        std::error_code ignored;
        std::filesystem::remove_all(runtimeFolder, ignored);
    }
    installGermanQtTexts(*state.application);
    QApplication::setQuitOnLastWindowClosed(false);
    // The window's pixel layout was drawn for a small dialog font; at the desktop's usual 10
    // points captions such as "Motor A" or "14000" would not fit their fields.
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
    uiThreadId.store(std::this_thread::get_id());
    std::lock_guard lock(postMutex);
    postTarget = new PostTarget();
    return true;
}

void shutdownToolkit() {
    Toolkit& state = toolkit();
    if (!isUiThread() || !state.application) {
        return;
    }
    closeMainWindow();
    {
        std::lock_guard lock(postMutex);
        // Deleting the target discards the wake-ups still queued for it.
        delete postTarget;
        postTarget = nullptr;
        postedWork.clear();
    }
    state.events.clear();
    state.progressObserver = nullptr;
    state.application.reset();
    uiThreadId.store(std::thread::id{});
}

void post(std::function<void()> work) {
    if (!work) {
        return;
    }
    std::lock_guard lock(postMutex);
    if (postTarget == nullptr) {
        return;
    }
    postedWork.push_back(std::move(work));
    QCoreApplication::postEvent(postTarget, new QEvent(wakeUpEvent));
}

Event waitEvent() {
    if (!isUiThread()) {
        return {};
    }
    Toolkit& state = toolkit();
    while (state.events.empty()) {
        if (state.window.isNull()) {
            return {EventKind::CloseRequest, -1};
        }
        QEventLoop loop;
        waitingLoop = &loop;
        loop.exec();
        waitingLoop = nullptr;
    }
    const Event next = state.events.front();
    state.events.pop_front();
    return next;
}

bool checkBoxStateCopy(WidgetId id) {
    std::lock_guard lock(checkBoxCopyMutex);
    auto found = checkBoxCopies.find(id);
    return found != checkBoxCopies.end() && found->second;
}

int32_t dropDownSelectionCopy(WidgetId id) {
    std::lock_guard lock(checkBoxCopyMutex);
    auto found = dropDownCopies.find(id);
    return found != dropDownCopies.end() ? found->second : -1;
}

}  // namespace ui
