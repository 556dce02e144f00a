// SPDX-License-Identifier: GPL-3.0-or-later
// The search runs on a thread of its own that calls only the link and hands each list to the UI
// thread; the dialog, the passkey question and the connection stay on the UI thread.
#include "app/brick_chooser.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/connection_failure_texts.h"
#include "app/connection_report.h"
#include "app/passkey_question.h"
#include "app/sensor_panel.h"
#include "ui/ui.h"

namespace {

// One Bluetooth search round; paired and simulated bricks answer at once, others as they are
// seen within it.
constexpr int32_t kBluetoothRoundMs = 3000;
// Between rounds, so that a search without BlueZ (which ends at once) does not spin.
constexpr auto kPauseBetweenRounds = std::chrono::milliseconds(500);

// The bricks found so far, shared by the search thread and the UI thread.
class FoundBricks {
public:
    void replace(std::vector<BrickEntry> entries) {
        std::lock_guard lock(mutex_);
        entries_ = std::move(entries);
    }
    std::vector<BrickEntry> snapshot() {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    std::mutex mutex_;
    std::vector<BrickEntry> entries_;
};

// Ends the search thread promptly when the dialog closes.
class StopSignal {
public:
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
    }
    bool stopped() {
        std::lock_guard lock(mutex_);
        return stopped_;
    }
    // False once stopped; else after the pause.
    bool pause(std::chrono::milliseconds duration) {
        std::unique_lock lock(mutex_);
        return !changed_.wait_for(lock, duration, [this] { return stopped_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopped_ = false;
};

std::vector<ui::ChoiceRow> rowsOf(const std::vector<BrickEntry>& entries) {
    std::vector<ui::ChoiceRow> rows;
    for (const BrickEntry& entry : entries) rows.push_back({entry.resourceName, brickRowText(entry)});
    return rows;
}

void show(FoundBricks& found, std::vector<BrickEntry> entries, const std::string& note) {
    found.replace(entries);
    ui::post([rows = rowsOf(entries), note] {
        ui::updateChoiceRows(rows);
        ui::setChoiceNote(note);
    });
}

// The bricks not on Bluetooth are read once (name, address, belegt); Bluetooth is searched
// again and again until the dialog closes, and its bricks are added after them.
void search(FoundBricks& found, StopSignal& signal) {
    const std::vector<BrickEntry> local = listBricks({false, 0, true});
    show(found, local,
         "Suche \xFC"
         "ber Bluetooth \x85");
    while (!signal.stopped()) {
        std::vector<BrickEntry> all = local;
        for (BrickEntry& entry : listBricks({true, kBluetoothRoundMs, false}))
            if (entry.attachment == "BTH") all.push_back(std::move(entry));
        if (signal.stopped()) break;
        show(found, std::move(all),
             "Suche \xFC"
             "ber Bluetooth \x85");
        if (!signal.pause(kPauseBetweenRounds)) break;
    }
}

}  // namespace

std::string brickRowText(const BrickEntry& entry) {
    const std::string state = entry.busy ? "belegt" : entry.paired ? "gekoppelt" : "";
    return entry.name + "\n" + entry.attachment + "\n" + entry.address + "\n" + state;
}

void chooseBrickAction(int32_t /*unused*/) {
    FoundBricks found;
    StopSignal signal;
    std::thread searching([&found, &signal] { search(found, signal); });
    ui::ChoiceDialog dialog;
    dialog.title = "NXT w\xE4hlen";
    dialog.columns = {{"Name", 130}, {"Anschluss", 80}, {"Adresse", 140}, {"Zustand", 80}};
    dialog.acceptText = "Verbinden";
    dialog.cancelText = "Abbrechen";
    dialog.preferredKey = ui::settingText(kLastBrickSetting);
    const std::string chosen = ui::chooseFromList(dialog, {});
    signal.stop();
    searching.join();
    if (chosen.empty()) return;

    const std::vector<BrickEntry> entries = found.snapshot();
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&chosen](const BrickEntry& e) { return e.resourceName == chosen; });
    if (entry == entries.end()) return;
    ui::setSettingText(kLastBrickSetting, chosen);

    PasskeyAsked asked{false, bluetoothPasskey()};
    const ConnectOutcome outcome =
        connectEntry(*entry, [&asked](const BrickEntry& e, const std::string& proposed) {
            return asked.ask(e.address, proposed);
        });
    if (asked.cancelled) return;  // nothing was tried: the connection stays as it was
    resetSensorChoices();
    currentBrickHandle.store(outcome.brick);
    reportConnectResult(outcome.brick, connectFailureLine(connectFailureOf(outcome),
                                                          parseResourceName(entry->resourceName).selector,
                                                          asked.passkeyTried));
}
