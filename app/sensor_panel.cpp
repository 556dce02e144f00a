// SPDX-License-Identifier: GPL-3.0-or-later
// Sensor types and the texts of their values. Temperatures come in tenths of a degree and are
// shown with a decimal comma; the ultrasonic sensor answers 255 when no echo came back. Each
// reading first asks the port's values, so that a port the brick has put back to no sensor (a
// program ended) gets its chosen type again.
#include "app/sensor_panel.h"

#include "app/app_state.h"
#include "app/widget_ids.h"
#include "ui/ui.h"

#include <cstdlib>

namespace {

constexpr uint8_t kUltrasonicAddress = 0x02;
constexpr uint8_t kUltrasonicDistanceRegister = 0x42;
constexpr int32_t kUltrasonicNoEcho = 255;
constexpr int32_t kBusError = 0xDD;

const SensorKind kSensorKinds[] = {
    {"--------------------", sensortype::kNoSensor, sensormode::kRaw, SensorReadout::PlainNumber},
    {"Tastsensor", sensortype::kSwitch, sensormode::kBoolean, SensorReadout::TouchState},
    {"Lichtsensor (aktiv)", sensortype::kLightActive, sensormode::kPercent, SensorReadout::Percent},
    {"Lichtsensor (passiv)", sensortype::kLightInactive, sensormode::kPercent, SensorReadout::Percent},
    {"Ger\xE4uschsensor (dB)", sensortype::kSoundDb, sensormode::kPercent, SensorReadout::Percent},
    {"Ger\xE4uschsensor (dBA)", sensortype::kSoundDba, sensormode::kPercent, SensorReadout::Percent},
    {"Ultraschallsensor", sensortype::kLowSpeed9V, sensormode::kRaw, SensorReadout::Centimetres},
    {"Farbsensor", sensortype::kColorFull, sensormode::kRaw, SensorReadout::ColourName},
    {"Temperatursensor (RCX)", sensortype::kTemperature, sensormode::kCelsius, SensorReadout::DegreesCelsius},
};

// The colour sensor's numbers 1..6.
const char* const kColourNames[] = {"Schwarz", "Blau", "Gr\xFCn", "Gelb", "Rot", "Wei\xDF"};

// The sensor kind its list shows, as the UI thread last saw it.
const SensorKind& chosenKind(int32_t input) {
    const int32_t item = ui::dropDownSelectionCopy(widgets::sensorTypeList(input));
    return item > 0 && static_cast<size_t>(item) < std::size(kSensorKinds) ? kSensorKinds[item]
                                                                           : kSensorKinds[0];
}

}  // namespace

std::vector<std::string> sensorTypeListItems() {
    std::vector<std::string> items;
    for (const SensorKind& kind : kSensorKinds) {
        items.emplace_back(kind.listText);
    }
    return items;
}

void sensorTypeChosen(int32_t input) {
    const ui::WidgetId list = widgets::sensorTypeList(input);
    const int32_t item = ui::dropDownSelection(list);
    // The first item leaves the port as it is: nothing is sent.
    if (item <= 0 || static_cast<size_t>(item) >= std::size(kSensorKinds)) {
        return;
    }
    const SensorKind& kind = kSensorKinds[item];
    const BrickHandle brick = currentBrickHandle.load();
    if (brick <= 0 || setInputMode(brick, input, kind.type, kind.mode) != 0) {
        ui::setDropDownSelection(list, 0);
    }
}

void resetSensorChoices() {
    for (int32_t input = 0; input < widgets::kSensorCount; ++input) {
        ui::setDropDownSelection(widgets::sensorTypeList(input), 0);
    }
}

std::string readSensorText(BrickHandle brick, int32_t input) {
    const SensorKind& kind = chosenKind(input);
    if (kind.readout == SensorReadout::PlainNumber) {
        return std::to_string(getSensorValue(brick, input));
    }
    const InputReading reading = getInputValues(brick, input);
    if (reading.status < 0) {
        return std::to_string(reading.status);
    }
    // A brick puts every port back to no sensor when a program ends; the choice holds, so it is
    // set again. A type a running program set is left to the program.
    if (reading.status == 0 && reading.type == sensortype::kNoSensor) {
        setInputMode(brick, input, kind.type, kind.mode);
        return {};
    }
    if (kind.readout == SensorReadout::Centimetres) {
        const LowSpeedData data =
            readI2cRegisters(brick, input, kUltrasonicAddress, kUltrasonicDistanceRegister, 1);
        if (data.status < 0) {
            return std::to_string(data.status);
        }
        if (data.status == kBusError) {
            return "kein Sensor";
        }
        // Still starting up (not set up yet, or the transaction not done): nothing to show yet.
        if (data.status != 0 || data.bytes.empty()) {
            return {};
        }
        return sensorValueText(kind.readout, data.bytes[0]);
    }
    if (reading.status != 0 || !reading.valid || reading.type != kind.type) {
        return {};
    }
    return sensorValueText(kind.readout, reading.scaled);
}

std::string sensorValueText(SensorReadout readout, int32_t value) {
    switch (readout) {
        case SensorReadout::PlainNumber:
        case SensorReadout::TouchState:
            return std::to_string(value);
        case SensorReadout::Percent:
            return std::to_string(value) + " %";
        case SensorReadout::Centimetres:
            return value == kUltrasonicNoEcho ? "kein Echo" : std::to_string(value) + " cm";
        case SensorReadout::ColourName:
            return value >= 1 && value <= static_cast<int32_t>(std::size(kColourNames))
                       ? kColourNames[value - 1]
                       : std::string();
        case SensorReadout::DegreesCelsius: {
            const int32_t tenths = std::abs(value);
            return std::string(value < 0 ? "-" : "") + std::to_string(tenths / 10) + "," +
                   std::to_string(tenths % 10) +
                   " \xB0"
                   "C";
        }
    }
    return {};
}
