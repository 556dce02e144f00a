// SPDX-License-Identifier: GPL-3.0-or-later
// The battery steps and the marking they give.
#include "app/battery_marking.h"

#include <array>

namespace {

// A voltage becomes a marking in two stages: batteryStepsOf counts the steps it reaches, and
// batteryMarkingOf turns that count into plain, warning or alarm with a tooltip. Element 0 must
// stay the lowest step of each table, because the alarm text quotes it as the limit.
constexpr std::array<int32_t, 4> kCellSteps = {6100, 6500, 7000, 7500};
constexpr std::array<int32_t, 4> kPackSteps = {7100, 7200, 7300, 7500};

}  // namespace

int32_t batteryStepsOf(int32_t millivolts, BatteryKind kind) {
    const auto& steps = kind == BatteryKind::Rechargeable ? kPackSteps : kCellSteps;
    int32_t reached = 0;
    for (int32_t step : steps) {
        // The comparison is inclusive: cells at exactly 6500 mV reach 6100 and 6500, so the count
        // is 2.
        if (millivolts >= step) ++reached;
    }
    return reached;
}

BatteryMarking batteryMarkingOf(int32_t millivolts, std::optional<BatteryKind> kind) {
    const BatteryKind fitted = kind.value_or(BatteryKind::Cells);
    const int32_t steps = batteryStepsOf(millivolts, fitted);
    const bool pack = fitted == BatteryKind::Rechargeable;
    const std::string what = pack ? "Akku" : "Batterien";
    const std::string remedy = pack ? "laden" : "wechseln";
    // 7300 mV reaches 3 steps in both tables, which kBatteryNeverLowMillivolts relies on.
    if (steps >= 3) return {};
    if (steps >= 1) {
        return {ui::StatusMarking::Warning, "Batterie schwach (" + std::to_string(steps) + " von 4 Stufen, " +
                                                what + "): bald " + remedy + "."};
    }
    return {ui::StatusMarking::Alarm, "Batterie fast leer (" + what + " unter " +
                                          std::to_string(pack ? kPackSteps[0] : kCellSteps[0]) +
                                          " mV): der NXT warnt selbst. Jetzt " + remedy + "."};
}
