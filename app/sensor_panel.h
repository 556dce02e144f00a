// SPDX-License-Identifier: GPL-3.0-or-later
// The sensor panel's types: what each of the four drop-down lists offers, setting a chosen type on
// the brick, and the text a sensor field shows for the type chosen. The first item leaves the port
// as it is and shows the scaled value as a plain number; every other item sets the port's type and
// mode (SET INPUT MODE) and shows the value as its sensor gives it, with its unit. The choice lives
// in the list itself: the poller reads it through the widget layer's copy.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/brick_link.h"

enum class SensorReadout { PlainNumber, TouchState, Percent, Centimetres, ColourName, DegreesCelsius };

struct SensorKind {
    const char* listText;  // Windows-1252
    int32_t type, mode;    // as SET INPUT MODE takes them; unused for the first item
    SensorReadout readout;
};

// Item by item, the first being "--------------------".
std::vector<std::string> sensorTypeListItems();

// The action of drop-down list 18 + input: sets the chosen type on the current brick. Without a
// brick, or when the brick refuses it, the list goes back to its first item. UI thread.
void sensorTypeChosen(int32_t input);
// Every list back to its first item, as a new connection and a lost one start. UI thread.
void resetSensorChoices();

// The text of input's sensor field for the type its list shows now: one reading (and an I2C
// register read for the ultrasonic sensor). A port the brick has put back to no sensor, as it
// does when a program ends, is given the chosen type again (the text is then empty for this
// pass). Any thread.
std::string readSensorText(BrickHandle brick, int32_t input);

// The text of a reading of `readout`: `value` is the scaled value (the distance byte for
// Centimetres); an empty text while the brick has no valid value; a failure's LinkStatus in
// decimal. Exposed for tests.
std::string sensorValueText(SensorReadout readout, int32_t value);
