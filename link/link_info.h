// Read-only queries of an opened brick for the status bar: its name, its protocol and firmware
// versions as one text, and its free flash memory. Each is one driver call; nothing is cached.
#pragma once

#include <cstdint>
#include <string>

#include "link_types.h"

// The brick's name, or the decimal text of a LinkStatus.
std::string getBrickName(BrickHandle brick);
// "0<P1>.<P2>0 / 0<F1>.0<F2>" from the protocol and firmware versions, or the decimal text of
// a LinkStatus.
std::string getVersionText(BrickHandle brick);
// Free flash in bytes, or a negative LinkStatus.
int32_t getFreeFlash(BrickHandle brick);
