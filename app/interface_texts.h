// SPDX-License-Identifier: GPL-3.0-or-later
// The interface text table: the 48 German Windows-1252 texts from which the menus, the status bar,
// the frames, the list columns and the labels take their captions.
#pragma once

#include <string>

// Entry 0 to 47 of the table; an empty text for any other number. The first call loads the table
// from the embedded text block (start-up does it); it never changes afterwards.
const std::string& interfaceText(int entry);

// The entries shown in more than one place: the status bar's texts while no brick is connected
// (at start-up and after a lost brick); "Keine Verbindung" is also the title of a failed
// connection's box.
namespace textEntries {
constexpr int kProgramVersion = 18;
constexpr int kNoConnection = 19;
constexpr int kNoBrickVersion = 20;
constexpr int kNoBrickBattery = 21;
}  // namespace textEntries
