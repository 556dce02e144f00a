// SPDX-License-Identifier: GPL-3.0-or-later
// The information box of "Hilfe > Informationen".
#pragma once

#include <cstdint>

// The three lines of the box, Windows-1252, separated by '\n'.
extern const char* const kInformationBoxText;

// Shows the modal box titled "Informationen" with an OK button; closing it changes nothing.
void showInformationBox(int32_t unused);
