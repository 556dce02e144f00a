// SPDX-License-Identifier: GPL-3.0-or-later
// The status poller: about once a second it keeps the brick awake, notices a brick that stopped
// answering (and drops the current BrickHandle), and shows the brick's state in the status bar
// (with the running program right of field 4), the motor sliders and the sensor fields, or the
// disconnected state, emptying the brick file tree and the module list and setting the sensor
// type lists back to their first item. One long-running poller lives from start-up to shut-down; each
// successful connection adds one that makes a single pass.
//
// A pass talks only to the Brick link from its own thread; everything it changes in the window
// reaches the UI thread as one posted piece of work.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "app/battery_marking.h"
#include "link/brick_link.h"

// What one pass found, to be shown on the UI thread.
struct PassReport {
    // The handle the report describes: greater than 0 for a connected brick, else disconnected.
    BrickHandle handle = 0;
    // Connected state only:
    std::string connectionText, versionText, batteryText, freeFlashText;
    // Outputs A, B, C: power + 100, or nothing when the reading failed (the slider stays put).
    std::array<std::optional<int32_t>, 3> sliderPositions{};
    std::optional<std::array<std::string, 4>> sensorTexts;  // absent when check box 41 is clear
    std::string runningProgramText;  // the running program's file name, empty when none runs
    BatteryMarking batteryMarking;   // plain unless the battery is low
    // Disconnected state only: this pass found the brick gone and dropped its handle.
    bool lostBrick = false;
};

// One pass's exchanges with the brick (steps 1 to 4 without the widgets). `stopRequested` is
// tested between exchanges: once it holds, the pass gives up and returns nothing. While status
// passes are held, it returns nothing after the keep-alive, or, with `waitWhileHeld`, waits until
// they are free (or a stop) and goes on.
std::optional<PassReport> collectPass(const std::atomic<bool>& stopRequested, bool waitWhileHeld = false);

// Shows `report` in the window, unless the current BrickHandle has changed since the pass looked
// at it: then the report describes a brick (or the lack of one) that is no longer current, and a
// connection made meanwhile must not be shown as lost. UI thread.
void applyPassReport(const PassReport& report);

// A poller thread's body: passes with a 1000 ms pause after each, until the quit flag is set,
// shut-down stops the pollers, or after the first pass when `singlePass` is 1. Returns 0. The
// single pass waits for held passes (a refresh) rather than giving up: its purpose is to fill the
// status bar at once.
int32_t statusPoller(int32_t singlePass);

// While one lives, a pass only keeps the brick awake: a command that talks to the brick is
// running (a transfer, a refresh), and a status pass would cost it time and show nothing new.
// UI thread; they nest.
class StatusPassesHeld {
public:
    StatusPassesHeld();
    ~StatusPassesHeld();
    StatusPassesHeld(const StatusPassesHeld&) = delete;
    StatusPassesHeld& operator=(const StatusPassesHeld&) = delete;
};

// Start-up step 7: the long-running poller.
void startStatusPoller();
// After a successful connection: one single-pass poller. Finished ones are reaped here.
void startSinglePassPoller();
// Shut-down, before stopLink: wakes every poller from its pause, lets a pass in flight finish
// its current exchange and give up, and joins them all. Pollers may be started again afterwards.
void stopStatusPollers();
// Poller threads started and not yet ended: 0 once stopStatusPollers has returned, since the
// driver must not close under one still running.
int32_t runningStatusPollers();
