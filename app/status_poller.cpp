// SPDX-License-Identifier: GPL-3.0-or-later
// The status poller and the record of its threads. Exchanges with the brick need no lock here:
// the driver runs one exchange at a time per brick. Widgets are only touched in the posted piece
// of work, on the UI thread, where a refresh (which runs there too without taking events) can
// never be caught half-done.
//
// The handle is dropped with a compare-and-swap so that a connection stored by the event loop
// while the pass tested the old brick is kept. The thread record exists so that shut-down can
// wake the pollers and wait for them before the driver closes.
#include "app/status_poller.h"

#include "app/app_state.h"
#include "app/command_availability.h"
#include "app/connection_lost.h"
#include "app/interface_texts.h"
#include "app/sensor_panel.h"
#include "app/motor_panel.h"
#include "app/status_texts.h"
#include "app/widget_ids.h"
#include "ui/ui.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr auto kPauseAfterPass = std::chrono::milliseconds(1000);

// The poller threads the program started, and the signal that ends their pause early.
class PollerThreads {
public:
    void start(int32_t singlePass) {
        std::lock_guard lock(mutex_);
        reapFinished();
        auto finished = std::make_shared<std::atomic<bool>>(false);
        running_.fetch_add(1);
        threads_.push_back({std::thread([this, singlePass, finished] {
                                statusPoller(singlePass);
                                finished->store(true);
                                running_.fetch_sub(1);
                            }),
                            finished});
    }

    void stopAll() {
        std::vector<Poller> stopping;
        {
            std::lock_guard lock(mutex_);
            stopRequested_.store(true);
            stopping.swap(threads_);
        }
        wake_.notify_all();
        for (Poller& poller : stopping) {
            poller.thread.join();
        }
        std::lock_guard lock(mutex_);
        stopRequested_.store(false);
    }

    // Sleeps for `pause` or until stopAll; true when stopped.
    bool pause(std::chrono::milliseconds pauseLength) {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, pauseLength, [this] { return stopRequested_.load(); });
    }

    const std::atomic<bool>& stopRequested() const { return stopRequested_; }

    void holdPasses(int change) {
        {
            std::lock_guard lock(mutex_);
            passesHeld_.fetch_add(change);
        }
        wake_.notify_all();
    }
    bool passesHeld() const { return passesHeld_.load() > 0; }
    // Waits until no pass is held or a stop is asked for; false for a stop.
    bool waitUntilPassesFree() {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopRequested_.load() || passesHeld_.load() <= 0; });
        return !stopRequested_.load();
    }

    int32_t running() const { return running_.load(); }

private:
    struct Poller {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    void reapFinished() {
        for (auto it = threads_.begin(); it != threads_.end();) {
            if (it->finished->load()) {
                it->thread.join();
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> stopRequested_{false};
    // Threads started and not yet through their body, whether recorded or already reaped.
    std::atomic<int32_t> running_{0};
    std::atomic<int> passesHeld_{0};  // StatusPassesHeld alive
    std::vector<Poller> threads_;
};

PollerThreads& pollerThreads() {
    static PollerThreads threads;
    return threads;
}

// Reads the connected state of `brick`; false when shut-down asked the pass to give up. The
// request is tested before every exchange, so a stop waits for one exchange at most.
bool fillConnectedState(BrickHandle brick, const std::atomic<bool>& stopRequested, PassReport& report) {
    auto stopping = [&stopRequested] { return stopRequested.load(); };
    // The name is read once to see whether it is empty, and again for the text.
    const bool nameEmpty = getBrickName(brick).empty();
    if (stopping()) return false;
    report.connectionText = connectionStatusText(nameEmpty ? std::string() : getBrickName(brick));
    if (stopping()) return false;
    report.versionText = versionStatusText(getVersionText(brick));
    if (stopping()) return false;
    const int32_t batteryMillivolts = getBatteryLevel(brick);
    report.batteryText = batteryStatusText(batteryMillivolts);
    // Only a battery that may be low asks which kind is fitted.
    if (batteryMillivolts > 0 && batteryMillivolts < kBatteryNeverLowMillivolts) {
        if (stopping()) return false;
        const BatteryKindReading kind = readBatteryKind(brick);
        report.batteryMarking = batteryMarkingOf(
            batteryMillivolts, kind.status == 1 ? std::optional<BatteryKind>(kind.kind) : std::nullopt);
    }
    if (stopping()) return false;
    report.freeFlashText = freeFlashStatusText(getFreeFlash(brick));
    for (int32_t port = 0; port < widgets::kMotorCount; ++port) {
        if (stopping()) return false;
        // A failed reading is no power: the slider keeps its place rather than show one.
        const MotorPowerReading power = readMotorPower(brick, port);
        if (power.status == 0) report.sliderPositions[port] = power.power + kNoPowerPosition;
    }
    if (stopping()) return false;
    const CurrentProgram program = getCurrentProgramName(brick);
    report.runningProgramText = program.status == 0 ? program.fileName : std::string();
    if (!ui::checkBoxStateCopy(widgets::kSensorUpdateCheckBox)) {
        return !stopping();
    }
    std::array<std::string, 4> texts;
    for (int32_t input = 0; input < widgets::kSensorCount; ++input) {
        if (stopping()) return false;
        texts[input] = readSensorText(brick, input);
    }
    report.sensorTexts = std::move(texts);
    return !stopping();
}

void showDisconnectedState() {
    ui::setStatusText(statusFields::kConnection, interfaceText(textEntries::kNoConnection));
    ui::setStatusText(statusFields::kBrickVersion, interfaceText(textEntries::kNoBrickVersion));
    ui::setStatusText(statusFields::kBattery, interfaceText(textEntries::kNoBrickBattery));
    ui::setStatusText(statusFields::kFreeFlash, "");
    ui::setStatusText(statusFields::kRunningProgram, "");
    for (int32_t port = 0; port < widgets::kMotorCount; ++port) {
        ui::setSliderPosition(widgets::motorSlider(port), kNoPowerPosition);
    }
    ui::removeAllItems(widgets::kBrickFileTree);
    ui::removeAllItems(widgets::kModuleList);
    resetSensorChoices();
    // Without a brick there is no value to show, not even the last failure's code.
    for (int32_t input = 0; input < widgets::kSensorCount; ++input) {
        ui::setWidgetText(widgets::sensorField(input), "");
    }
    ui::setStatusMarking(statusFields::kBattery, ui::StatusMarking::Plain, "");
}

void showConnectedState(const PassReport& report) {
    ui::setStatusText(statusFields::kConnection, report.connectionText);
    ui::setStatusText(statusFields::kBrickVersion, report.versionText);
    ui::setStatusText(statusFields::kBattery, report.batteryText);
    ui::setStatusText(statusFields::kFreeFlash, report.freeFlashText);
    ui::setStatusText(statusFields::kRunningProgram, report.runningProgramText);
    ui::setStatusMarking(statusFields::kBattery, report.batteryMarking.marking,
                         report.batteryMarking.toolTip);
    for (int32_t port = 0; port < widgets::kMotorCount; ++port) {
        if (report.sliderPositions[port]) {
            ui::setSliderPosition(widgets::motorSlider(port), *report.sliderPositions[port]);
        }
    }
    if (report.sensorTexts) {
        for (int32_t input = 0; input < widgets::kSensorCount; ++input) {
            ui::setWidgetText(widgets::sensorField(input), (*report.sensorTexts)[input]);
        }
    }
}

}  // namespace

std::optional<PassReport> collectPass(const std::atomic<bool>& stopRequested, bool waitWhileHeld) {
    keepAlive(currentBrickHandle.load());
    if (stopRequested.load()) {
        return std::nullopt;
    }
    if (pollerThreads().passesHeld() && (!waitWhileHeld || !pollerThreads().waitUntilPassesFree())) {
        return std::nullopt;
    }
    bool lostBrick = false;
    BrickHandle tested = currentBrickHandle.load();
    if (tested > 0 && getBatteryLevel(tested) < 1) {
        // Only this brick is dropped; a newer one stored meanwhile stays.
        lostBrick = currentBrickHandle.compare_exchange_strong(tested, 0);
    }
    if (stopRequested.load()) {
        return std::nullopt;
    }
    PassReport report;
    report.lostBrick = lostBrick;
    report.handle = currentBrickHandle.load();
    if (report.handle > 0 && !fillConnectedState(report.handle, stopRequested, report)) {
        return std::nullopt;
    }
    return report;
}

void applyPassReport(const PassReport& report) {
    if (currentBrickHandle.load() != report.handle) {
        return;
    }
    if (report.handle > 0) {
        showConnectedState(report);
    } else {
        showDisconnectedState();
    }
    updateCommandAvailability();
    if (report.lostBrick) {
        // Its own piece of work, so that the window shows the disconnected state before the box.
        ui::post(tellConnectionLost);
    }
}

int32_t statusPoller(int32_t singlePass) {
    PollerThreads& threads = pollerThreads();
    do {
        std::optional<PassReport> report = collectPass(threads.stopRequested(), singlePass == 1);
        if (report) {
            ui::post([report = std::move(*report)] { applyPassReport(report); });
        }
        if (threads.pause(kPauseAfterPass)) {
            break;
        }
    } while (quitFlag.load() == 0 && singlePass != 1);
    return 0;
}

StatusPassesHeld::StatusPassesHeld() { pollerThreads().holdPasses(1); }

StatusPassesHeld::~StatusPassesHeld() { pollerThreads().holdPasses(-1); }

void startStatusPoller() { pollerThreads().start(0); }

void startSinglePassPoller() { pollerThreads().start(1); }

void stopStatusPollers() { pollerThreads().stopAll(); }

int32_t runningStatusPollers() { return pollerThreads().running(); }
