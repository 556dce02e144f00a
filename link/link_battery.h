// SPDX-License-Identifier: GPL-3.0-or-later
// Which battery a brick runs on: six AA cells or LEGO's rechargeable pack. The firmware knows it
// from the pack's contact and keeps it in its UI module's IO map; it sets the steps of the battery
// display by it.
#pragma once

#include <cstdint>

#include "link_types.h"

enum class BatteryKind { Cells, Rechargeable };

struct BatteryKindReading {
    int32_t status = 0;  // 1 when read, else a negative LinkStatus
    BatteryKind kind = BatteryKind::Cells;
};

// One module search for the UI module, one READ IO MAP of its Rechargeable byte, and the search
// given back.
BatteryKindReading readBatteryKind(BrickHandle brick);
