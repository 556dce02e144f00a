// SPDX-License-Identifier: GPL-3.0-or-later
// How the battery field marks a low battery, by the steps firmware 1.29 shows its battery symbol
// with: six AA cells 6100/6500/7000/7500 mV, the rechargeable pack 7100/7200/7300/7500 mV. Below
// the lowest step the brick itself warns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/brick_link.h"
#include "ui/ui.h"

struct BatteryMarking {
    ui::StatusMarking marking = ui::StatusMarking::Plain;
    std::string toolTip;  // Windows-1252; empty when the battery is not low
    bool operator==(const BatteryMarking&) const = default;
};

// At and above this voltage no kind of battery is low: the kind need not be asked.
constexpr int32_t kBatteryNeverLowMillivolts = 7300;

// The steps of `kind` at or below `millivolts`: 0 (the brick warns) to 4 (full).
int32_t batteryStepsOf(int32_t millivolts, BatteryKind kind);
// Plain for 3 steps and more; a warning for 1 and 2; an alarm below the lowest step. A battery of
// an unknown kind is taken as AA cells, whose steps lie lower: it is never marked wrongly as low.
BatteryMarking batteryMarkingOf(int32_t millivolts, std::optional<BatteryKind> kind);
