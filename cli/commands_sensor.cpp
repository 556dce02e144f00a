// SPDX-License-Identifier: GPL-3.0-or-later
// The sensor subcommand: the port set to the type named (the types of the window's sensor list,
// under English names), then its value with its unit, once or a line a second with --watch. After
// SET INPUT MODE a brick marks the values not valid for a few hundred milliseconds, and an
// ultrasonic sensor's I2C channel answers "not ready" for a moment: both are waited out within a
// bound, not reported as a missing sensor.
#include <chrono>
#include <cstdio>

#include "brick_text.h"
#include "cli_commands.h"
#include "interrupts.h"
#include "link/link_sensors.h"

namespace {

// Sets a port up for one sensor type and prints its readings. A row of kSensorTypes gives the type
// and mode sent to the brick and a Readout, which decides both how readOnce fetches the value
// (Centimetres over I2C, the others as input values) and how valueText words it. setInputMode has
// to come before the first reading, because readOnce takes an input value only if the brick
// reports it under the requested type. readWhenReady repeats readOnce until a value, an error, the
// time bound or an interrupt ends it.
enum class Readout { Touch, Percent, Centimetres, Colour, Celsius };

struct SensorType {
    const char* name;
    int32_t type, mode;
    Readout readout;
};

// The usage message is built from these rows, and name is both matched against the operand and
// printed in the JSON output, so renaming one changes what scripts send and receive.
const SensorType kSensorTypes[] = {
    {"touch", sensortype::kSwitch, sensormode::kBoolean, Readout::Touch},
    {"light-active", sensortype::kLightActive, sensormode::kPercent, Readout::Percent},
    {"light-passive", sensortype::kLightInactive, sensormode::kPercent, Readout::Percent},
    {"sound-db", sensortype::kSoundDb, sensormode::kPercent, Readout::Percent},
    {"sound-dba", sensortype::kSoundDba, sensormode::kPercent, Readout::Percent},
    {"ultrasonic", sensortype::kLowSpeed9V, sensormode::kRaw, Readout::Centimetres},
    {"color", sensortype::kColorFull, sensormode::kRaw, Readout::Colour},
    {"temperature", sensortype::kTemperature, sensormode::kCelsius, Readout::Celsius},
};

constexpr uint8_t kUltrasonicAddress = 0x02;
constexpr uint8_t kUltrasonicDistanceRegister = 0x42;
constexpr int32_t kUltrasonicNoEcho = 255;
constexpr int32_t kChannelNotReady = 0xE0;
constexpr int32_t kBusError = 0xDD;
constexpr int kFirstReadingBoundMs = 1500;
constexpr int kRetryPauseMs = 20;
constexpr int kWatchPauseMs = 1000;
// Indexed by value - 1: 1 is "black", 6 is "white".
const char* const kColourNames[] = {"black", "blue", "green", "yellow", "red", "white"};

// Three outcomes: an error, no value yet (status Ok, ready false), or a value. value means
// something only when ready is true.
struct Reading {
    ExitStatus status = ExitStatus::Ok;  // not Ok: told already
    bool ready = false;                  // false: the brick has no valid value yet
    int32_t value = 0;
};

// One attempt without waiting. Errors are reported here; "not yet" is returned silently by leaving
// the defaults in place, so that readWhenReady can try again.
Reading readOnce(CliContext& context, BrickHandle brick, int32_t port, const SensorType& type) {
    Reading reading;
    if (type.readout == Readout::Centimetres) {
        const LowSpeedData data =
            readI2cRegisters(brick, port, kUltrasonicAddress, kUltrasonicDistanceRegister, 1);
        if (data.status < 0) {
            reading.status = failLink(context, brick, data.status, "sensor");
        } else if (data.status == kBusError) {
            // A bus error ends the command at once instead of being retried until the bound.
            reading.status = fail(context, ExitStatus::Failed,
                                  "sensor: no ultrasonic sensor answers on port " + std::to_string(port + 1));
        } else if (data.status == 0 && !data.bytes.empty()) {
            reading.ready = true;
            reading.value = data.bytes[0];
        } else if (data.status != kChannelNotReady && data.status != kLowSpeedPending) {
            // Not ready and pending are kept out of this branch, which leaves ready false and
            // leads to another try.
            reading.status =
                fail(context, ExitStatus::Refused,
                     "sensor: the brick refused it (status " + std::to_string(data.status) + ")");
        }
        return reading;
    }
    const InputReading input = getInputValues(brick, port);
    if (input.status < 0) {
        reading.status = failLink(context, brick, input.status, "sensor");
    } else if (input.status != 0) {
        reading.status = fail(context, ExitStatus::Refused,
                              "sensor: the brick refused it (status " + std::to_string(input.status) + ")");
    } else if (input.valid && input.type == type.type) {
        // The type is compared so that a value still reported for an earlier setting is not taken
        // for the requested one.
        reading.ready = true;
        reading.value = input.scaled;
    }
    return reading;
}

// A reading that is ready, waited for within the bound.
Reading readWhenReady(CliContext& context, BrickHandle brick, int32_t port, const SensorType& type) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstReadingBoundMs);
    while (true) {
        Reading reading = readOnce(context, brick, port, type);
        if (reading.status != ExitStatus::Ok || reading.ready) return reading;
        // Checked after the reading, so at least one attempt is made and a value that arrives late
        // still counts.
        if (std::chrono::steady_clock::now() >= deadline) {
            reading.status = fail(context, ExitStatus::Failed,
                                  "sensor: port " + std::to_string(port + 1) + " gave no valid " + type.name +
                                      " value (is the sensor plugged in?)");
            return reading;
        }
        // An interrupt during the pause ends the wait with Failed and no message.
        if (!pauseUnlessInterrupted(kRetryPauseMs)) {
            reading.status = ExitStatus::Failed;
            return reading;
        }
    }
}

struct ValueText {
    std::string number;  // JSON number
    std::string unit;    // "%", "cm", "°C", ... ; empty where the value has none
    std::string shown;   // for people
};

ValueText valueText(Readout readout, int32_t value) {
    switch (readout) {
        case Readout::Touch:
            return {std::to_string(value), "", value ? "pressed" : "released"};
        case Readout::Percent:
            return {std::to_string(value), "%", std::to_string(value) + " %"};
        case Readout::Centimetres:
            // Only the wording changes: number stays 255 with the unit cm, so a JSON reader has to
            // look for that value or for the text.
            if (value == kUltrasonicNoEcho) return {std::to_string(value), "cm", "no echo"};
            return {std::to_string(value), "cm", std::to_string(value) + " cm"};
        case Readout::Colour: {
            // Guards the index below: 0 or 7 is shown as "colour 0" or "colour 7" instead of
            // reaching outside the array.
            const bool named = value >= 1 && value <= static_cast<int32_t>(std::size(kColourNames));
            return {std::to_string(value), "",
                    named ? kColourNames[value - 1] : "colour " + std::to_string(value)};
        }
        case Readout::Celsius: {
            char degrees[24];
            // value is in tenths of a degree: 235 gives "23.5". The sign is written separately
            // because -5 / 10 is 0 and would lose it; -5 gives "-0.5".
            std::snprintf(degrees, sizeof degrees, "%s%d.%d", value < 0 ? "-" : "", std::abs(value) / 10,
                          std::abs(value) % 10);
            // The literals are split before "C" because C is a hex digit and would otherwise be
            // read as part of the \xB0 escape.
            return {degrees,
                    "\xC2\xB0"
                    "C",
                    std::string(degrees) +
                        " \xC2\xB0"
                        "C"};
        }
    }
    return {std::to_string(value), "", std::to_string(value)};
}

}  // namespace

ExitStatus sensorCommand(CliContext& context, BrickHandle brick) {
    const std::optional<int> port = parseWholeNumber(context.options.operands[0], 1, 4);
    if (!port) return fail(context, ExitStatus::Usage, "sensor: PORT is 1, 2, 3 or 4");
    const std::string& typeName = context.options.operands[1];
    const SensorType* type = nullptr;
    for (const SensorType& candidate : kSensorTypes)
        if (typeName == candidate.name) type = &candidate;
    if (!type) {
        std::string names;
        for (const SensorType& candidate : kSensorTypes)
            names += std::string(names.empty() ? "" : ", ") + candidate.name;
        return fail(context, ExitStatus::Usage, "sensor: TYPE is one of " + names);
    }
    // The brick is given ports counted from 0, so port 4 is input 3; the messages in the helpers
    // add the 1 back.
    const int32_t input = *port - 1;
    verbose(context, "SET INPUT MODE port " + std::to_string(*port) + " " + type->name);
    const int32_t set = setInputMode(brick, input, type->type, type->mode);
    if (set < 0) return failLink(context, brick, set, "sensor");
    if (set != 0)
        return fail(context, ExitStatus::Refused,
                    "sensor: the brick refused it (status " + std::to_string(set) + ")");
    // One pass without --watch. With it, each round gets its own time bound, the first error ends
    // the loop, and an interrupt during the pause between rounds leads to Ok.
    do {
        const Reading reading = readWhenReady(context, brick, input, *type);
        if (reading.status != ExitStatus::Ok) return reading.status;
        const ValueText text = valueText(type->readout, reading.value);
        if (context.options.json)
            context.out << "{\"port\": " << *port << ", \"type\": " << jsonString(type->name)
                        << ", \"value\": " << text.number << ", \"unit\": " << jsonString(text.unit)
                        << ", \"text\": " << jsonString(text.shown) << "}\n";
        else
            context.out << text.shown << '\n';
        // Flushed each round so that a reader at the other end of a pipe gets the line at once,
        // and so that a failed write shows in the stream's state before the check below.
        context.out.flush();
        if (!context.out) return ExitStatus::Failed;
    } while (context.options.watch && pauseUnlessInterrupted(kWatchPauseMs));
    return ExitStatus::Ok;
}
