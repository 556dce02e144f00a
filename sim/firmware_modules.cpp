// SPDX-License-Identifier: GPL-3.0-or-later
// The module table of firmware 1.29: names, ids (0x00TT0001 with TT the module type) and IO-map
// sizes as the firmware's own structures give them.
#include "firmware_modules.h"

#include "name_rules.h"

namespace nxtsim {

FirmwareModules::FirmwareModules() {
    struct Entry {
        const char* name;
        uint32_t id;
        uint16_t ioMapBytes;
    };
    static constexpr Entry kEntries[] = {
        {"Comm.mod", 0x00050001, 1896},  {"Input.mod", 0x00030001, 416},
        {"Button.mod", 0x00040001, 36},  {"Display.mod", 0x000A0001, 1720},
        {"Loader.mod", 0x00090001, 8},   {"Low Speed.mod", 0x000B0001, 167},
        {"Output.mod", 0x00020001, 100}, {"Sound.mod", 0x00080001, 30},
        {"IOCtrl.mod", 0x00060001, 2},   {"Command.mod", 0x00010001, 32828},
        {"Ui.mod", 0x000C0001, 40},
    };
    for (const Entry& e : kEntries)
        modules_.push_back({e.name, e.id, 0, std::vector<uint8_t>(e.ioMapBytes, 0)});
}

// Firmware 1.29's IOMAPUI: pMenu (4 bytes), BatteryVoltage u16 at 4, LMSfilename[20], Flags,
// State, Button, RunState, BatteryState, BluetoothState, UsbState, SleepTimeout, SleepTimer, then
// Rechargeable at 35.
void FirmwareModules::setUiBattery(uint16_t millivolts, bool rechargeable) {
    constexpr uint32_t kUiModuleId = 0x000C0001;
    constexpr size_t kBatteryVoltageOffset = 4;
    constexpr size_t kRechargeableOffset = 35;
    FirmwareModule* ui = byId(kUiModuleId);
    if (!ui) return;
    ui->ioMap[kBatteryVoltageOffset] = static_cast<uint8_t>(millivolts & 0xFF);
    ui->ioMap[kBatteryVoltageOffset + 1] = static_cast<uint8_t>(millivolts >> 8);
    ui->ioMap[kRechargeableOffset] = rechargeable ? 1 : 0;
}

FirmwareModule* FirmwareModules::byId(uint32_t moduleId) {
    for (auto& module : modules_)
        if (module.moduleId == moduleId) return &module;
    return nullptr;
}

const FirmwareModule* FirmwareModules::advance() {
    for (; search_->nextIndex < modules_.size(); ++search_->nextIndex) {
        const FirmwareModule& module = modules_[search_->nextIndex];
        if (matchesSearchPattern(search_->pattern, module.name)) {
            ++search_->nextIndex;
            return &module;
        }
    }
    return nullptr;
}

// The brick's one module search stays taken also when nothing matched.
const FirmwareModule* FirmwareModules::first(const std::string& pattern) {
    search_ = Search{pattern, 0};
    return advance();
}

const FirmwareModule* FirmwareModules::next() { return search_ ? advance() : nullptr; }

}  // namespace nxtsim
