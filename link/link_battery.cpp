// SPDX-License-Identifier: GPL-3.0-or-later
// The battery kind from the UI module's IO map. Firmware 1.29's IOMAPUI holds the pointer to its
// menu (4 bytes), the battery voltage (2), the running program's name (20), then one byte each for
// flags, state, button, run state, battery state, Bluetooth state, USB state, sleep timeout and
// sleep timer: the Rechargeable byte follows at offset 35.
#include "link_battery.h"

#include <vector>

#include "link_screen.h"
#include "link_searches.h"

namespace {

constexpr const char* kUiModuleName = "Ui.mod";
constexpr uint32_t kRechargeableOffset = 35;

}  // namespace

BatteryKindReading readBatteryKind(BrickHandle brick) {
    const ModuleSearchHandle search = createModuleSearch(brick, kUiModuleName);
    if (search <= 0) return {search < 0 ? search : -1, BatteryKind::Cells};
    BatteryKindReading reading;
    const ModuleHandle module = getModule(search);
    if (module <= 0) {
        reading.status = module < 0 ? module : -1;
    } else {
        std::vector<uint8_t> bytes;
        reading.status = readModuleIoMap(module, kRechargeableOffset, 1, bytes);
        if (reading.status == 1)
            reading.kind = bytes[0] != 0 ? BatteryKind::Rechargeable : BatteryKind::Cells;
        releaseModule(brick, module);
    }
    // The brick has one module search; it must be given back whatever happened.
    closeModuleSearch(brick, search);
    return reading;
}
