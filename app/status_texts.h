// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar texts of a connected brick (fields 1 to 4). The texts of the disconnected state
// are entries 19 to 21 of the interface text table and an empty field 4.
#pragma once

#include <cstdint>
#include <string>

// "Verbunden" for an empty name, else "Verbunden mit " and the name.
std::string connectionStatusText(const std::string& brickName);
// "Version: " and the version text.
std::string versionStatusText(const std::string& versionText);
// "Batterie: " and the millivolts in decimal (a failure's negative status as it is), then " mV".
std::string batteryStatusText(int32_t batteryMillivolts);
// "Freier Speicher: " and the bytes in decimal, then " byte"; "Freier Speicher: voll" for a full
// flash (0, see getFreeFlash), never a number.
std::string freeFlashStatusText(int32_t freeFlashBytes);
