// SPDX-License-Identifier: GPL-3.0-or-later
// One run of the real application for a GUI test: start-up (toolkit on Qt's offscreen platform,
// link, icons, texts, window, long-running poller) with a simulated brick served in the test
// process from a temporary runtime folder, and shut-down at the end. Input goes through the
// widget layer's test support like a user's, and each resulting window event is taken with the
// real `waitEvent` and handed to the real dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/dispatch.h"
#include "app/lifecycle.h"
#include "app/widget_ids.h"
#include "sim_brick.h"
#include "sim_server.h"
#include "support/temp_dir.h"
#include "ui/ui.h"
#include "ui/ui_testing.h"

using testsupport::TempDir;

// A simulated brick on a socket in a runtime folder; stopped (unplugged for good) on destruction.
// `afterTelegram` runs on the brick's server thread after each telegram, before its reply leaves.
struct SimulatedBrick {
    SimulatedBrick(const std::string& runtimeDir, nxtsim::BrickConfig config,
                   std::function<void()> afterTelegram = {})
        : brick(std::move(config)) {
        nxtsim::ServerOptions options;
        options.runtimeDir = runtimeDir;
        options.afterTelegram = std::move(afterTelegram);
        std::string error;
        server = nxtsim::Server::start(brick, options, &error);
        if (!server) ADD_FAILURE() << "simulated brick did not start: " << error;
    }
    nxtsim::Brick brick;
    std::unique_ptr<nxtsim::Server> server;
};

class AppSession : public testing::Test {
protected:
    static constexpr int32_t waitBoundMs = 5000;

    void SetUp() override {
        // The driver reads the runtime folder when it starts; the link reads the passkey file
        // from the configuration folder, kept empty here so that the default passkey holds.
        setenv("NXT_SIM_DIR", runtimeDir_.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", configDir_.path().c_str(), 1);
        // No system bus: the machine's own BlueZ (and its adapters and bricks) stays out of it.
        if (const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) savedSystemBus_ = bus;
        setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + runtimeDir_.file("no-system-bus")).c_str(), 1);
        ASSERT_EQ(startUp(), StartResult::Started);
        started_ = true;
    }

    void TearDown() override {
        if (started_) shutDown();
        bricks_.clear();
        unsetenv("NXT_SIM_DIR");
        unsetenv("XDG_CONFIG_HOME");
        if (savedSystemBus_)
            setenv("DBUS_SYSTEM_BUS_ADDRESS", savedSystemBus_->c_str(), 1);
        else
            unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    // Adds a brick to the runtime folder, where the driver's next search finds it.
    SimulatedBrick& addBrick(nxtsim::BrickConfig config = {}, std::function<void()> afterTelegram = {}) {
        bricks_.push_back(std::make_unique<SimulatedBrick>(runtimeDir_.path(), std::move(config),
                                                           std::move(afterTelegram)));
        return *bricks_.back();
    }

    // Takes every window event that input has queued, oldest first, with the real wait, and
    // dispatches each as the event loop does (a selection's event does nothing, a button's runs
    // its action).
    void handleQueuedEvents() {
        ui::testing::processEvents();
        while (ui::testing::pendingEventCount() > 0) dispatchEvent(ui::waitEvent());
    }

    void click(ui::WidgetId id) {
        ASSERT_TRUE(ui::testing::clickWidget(id)) << "widget " << id;
        handleQueuedEvents();
    }
    void chooseMenuItem(ui::MenuItemId item) {
        ASSERT_TRUE(ui::testing::triggerMenuItem(item)) << "menu item " << item;
        handleQueuedEvents();
    }

    // Chooses a connection item and answers its box; the texts of the box shown.
    ui::testing::MessageBoxTexts connectThrough(ui::MenuItemId item) {
        ui::testing::answerNextMessageBox(ui::testing::Answer::Ok);
        chooseMenuItem(item);
        std::vector<ui::testing::MessageBoxTexts> boxes = ui::testing::takeAnsweredMessageBoxes();
        EXPECT_EQ(boxes.size(), 1u);
        return boxes.empty() ? ui::testing::MessageBoxTexts{} : boxes.front();
    }
    // Connects over USB and waits until a pass has shown the brick.
    void connectUsb() {
        const auto box = connectThrough(menuItems::kUsb);
        ASSERT_EQ(box.title, "Verbindung erfolgreich");
        ASSERT_TRUE(
            waitUntil([] { return ui::statusText(statusFields::kConnection).starts_with("Verbunden"); }));
    }

    // Runs the toolkit (posted work of the pollers included) until `condition` holds.
    static bool waitUntil(const std::function<bool()>& condition, int32_t boundMs = waitBoundMs) {
        return ui::testing::processEventsUntil(condition, boundMs);
    }

    // Runs `action` and returns the message boxes it opened, answered in turn with `answers`.
    // Answers that no box took are used up by probe boxes of their kind, so that none is left
    // over to meet a later box.
    static std::vector<ui::testing::MessageBoxTexts> boxesShownBy(
        const std::function<void()>& action,
        const std::vector<ui::testing::Answer>& answers = {ui::testing::Answer::Ok}) {
        for (ui::testing::Answer answer : answers) ui::testing::answerNextMessageBox(answer);
        action();
        std::vector<ui::testing::MessageBoxTexts> boxes = ui::testing::takeAnsweredMessageBoxes();
        for (size_t left = boxes.size(); left < answers.size(); ++left) {
            if (answers[left] == ui::testing::Answer::Ok) {
                ui::showMessage("probe", "probe");
            } else {
                ui::askYesNo("probe", "probe");
            }
        }
        ui::testing::takeAnsweredMessageBoxes();
        return boxes;
    }

    // Waits for the one box a connection lost without "Trennen" shows, answers it, and returns its
    // texts; nothing when none came within the bound.
    static std::optional<ui::testing::MessageBoxTexts> connectionLostBox(int32_t boundMs = 3 * waitBoundMs) {
        ui::testing::answerNextMessageBox(ui::testing::Answer::Ok, boundMs);
        std::vector<ui::testing::MessageBoxTexts> boxes;
        waitUntil(
            [&boxes] {
                for (ui::testing::MessageBoxTexts& box : ui::testing::takeAnsweredMessageBoxes()) {
                    boxes.push_back(std::move(box));
                }
                return !boxes.empty();
            },
            boundMs);
        ui::testing::disarmMessageBoxAnswers();
        if (boxes.empty()) return std::nullopt;
        return boxes.front();
    }

    static std::vector<std::string> treeItems() {
        std::vector<std::string> items;
        for (int32_t i = 0; i < ui::itemCount(widgets::kBrickFileTree); ++i) {
            items.push_back(std::to_string(ui::treeItemLevel(widgets::kBrickFileTree, i)) + " " +
                            ui::treeItemText(widgets::kBrickFileTree, i));
        }
        return items;
    }
    // Selects the tree item with this text, as a click on it would.
    bool selectTreeItem(const std::string& text) {
        for (int32_t i = 0; i < ui::itemCount(widgets::kBrickFileTree); ++i) {
            if (ui::treeItemText(widgets::kBrickFileTree, i) == text) {
                const bool selected = ui::testing::selectTreeItem(widgets::kBrickFileTree, i);
                handleQueuedEvents();
                return selected;
            }
        }
        return false;
    }
    bool selectPcPath(const std::string& path) {
        const bool selected = ui::testing::selectExplorerPath(widgets::kExplorerTree, path);
        handleQueuedEvents();
        return selected;
    }

    TempDir runtimeDir_;
    TempDir configDir_;
    TempDir pcDir_;
    std::vector<std::unique_ptr<SimulatedBrick>> bricks_;
    std::optional<std::string> savedSystemBus_;
    bool started_ = false;
};
