// SPDX-License-Identifier: GPL-3.0-or-later
// Read-only queries of an opened brick for the status bar: its name, its protocol and firmware
// versions as one text, and its free flash memory. Each is one driver call; nothing is cached.
#pragma once

#include <cstdint>
#include <string>

#include "link_types.h"

// The brick's name, or the decimal text of a LinkStatus: the status bar relies on a failure
// reading as a minus sign and digits, never as an empty text.
std::string getBrickName(BrickHandle brick);
// "0<P1>.<P2>0 / 0<F1>.0<F2>" from the protocol and firmware versions, or the decimal text of
// a LinkStatus.
std::string getVersionText(BrickHandle brick);
// The most a brick's file space holds. A brick whose flash is exactly full reports whatever lies
// in its memory as its free flash (seen: FE FE FE FE); a figure that is negative as a signed
// number or larger than this is no figure, and stands for a full flash.
constexpr int64_t kBrickFileSpaceBytes = 128 * 1024;
// Free flash in bytes, 0 for a full flash (a brick with any free sector reports at least 220
// bytes, so 0 stands only for that), or a negative LinkStatus (never 0 for a failure).
int32_t getFreeFlash(BrickHandle brick);
// The free-flash field of GET DEVICE INFO as getFreeFlash gives it.
int32_t freeFlashFromDeviceInfo(uint32_t reportedBytes);
// Whether a getFreeFlash result stands for a full flash: to be shown as full, never as a number.
inline bool isFullFlash(int32_t freeFlashBytes) { return freeFlashBytes == 0; }
