// SPDX-License-Identifier: GPL-3.0-or-later
// Test support: answering popup menus. A popup menu blocks the test's own code in its event loop,
// as a message box does, so the choice is armed beforehand and made by a timer that runs inside
// that loop, through the keyboard as a user would make it.
#include "ui/ui_testing.h"

#include "ui/toolkit_state.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <deque>

namespace ui::testing {

using namespace ui::detail;

namespace {

struct ArmedChoice {
    std::string item;
    QDeadlineTimer deadline;
};

// Test-support state, UI thread only.
std::deque<ArmedChoice> armedChoices;
std::vector<std::vector<std::string>> answeredMenus;
QPointer<QTimer> watcher;

QMenu* openMenu() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr && menu->isVisible() ? menu : nullptr;
}

void watch() {
    while (!armedChoices.empty() && armedChoices.front().deadline.hasExpired()) {
        armedChoices.pop_front();
    }
    if (armedChoices.empty()) {
        watcher->stop();
        return;
    }
    QMenu* menu = openMenu();
    if (menu == nullptr) {
        return;
    }
    const std::string wanted = armedChoices.front().item;
    armedChoices.pop_front();
    std::vector<std::string> texts;
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
        texts.push_back(fromQt(action->text()));
        if (!wanted.empty() && texts.back() == wanted && chosen == nullptr) {
            chosen = action;
        }
    }
    answeredMenus.push_back(texts);
    if (chosen == nullptr) {
        QTest::keyClick(menu, Qt::Key_Escape);
        return;
    }
    menu->setActiveAction(chosen);
    QTest::keyClick(menu, Qt::Key_Return);
}

}  // namespace

void answerNextPopupMenu(const std::string& item, int32_t timeoutMs) {
    if (!isUiThread()) {
        return;
    }
    armedChoices.push_back({item, QDeadlineTimer(timeoutMs)});
    if (watcher.isNull()) {
        watcher = new QTimer(qApp);
        QObject::connect(watcher, &QTimer::timeout, watcher, &watch);
    }
    if (!watcher->isActive()) {
        watcher->start(5);
    }
}

std::vector<std::vector<std::string>> takeAnsweredPopupMenus() {
    std::vector<std::vector<std::string>> taken;
    taken.swap(answeredMenus);
    return taken;
}

}  // namespace ui::testing
