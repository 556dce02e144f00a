// SPDX-License-Identifier: GPL-3.0-or-later
// The emulator's memory map: RAM as the chip's own bytes (so that the boot ROM's S and R commands
// and the code see the same memory), the flash area and the last 4 KiB of the address space as
// memory-mapped I/O calling into the chip, and one page of boot ROM whose address is the return
// address given to the code; reaching it ends the run.
#include "arm_runner.h"

#include <unicorn/unicorn.h>

#include <memory>

namespace nxtsim {

namespace {

constexpr uint32_t kReturnAddress = 0x00300000;  // stands for the boot ROM's code after its call
constexpr uint32_t kRomPageBytes = 0x1000;
constexpr uint32_t kRomStackTop = kRamBase + kRamBytes - 0x100;  // the ROM's own frames above it

struct EngineCloser {
    void operator()(uc_engine* engine) const { uc_close(engine); }
};

uint64_t flashRead(uc_engine*, uint64_t offset, unsigned size, void* chip) {
    const uint32_t word = static_cast<Sam7Chip*>(chip)->read32(kFlashBase + static_cast<uint32_t>(offset));
    const unsigned shift = 8 * (offset & 3);
    return size >= 4 ? word : (word >> shift) & ((1u << (8 * size)) - 1);
}

// Only 32-bit stores reach the page buffer; narrower ones are lost, as on the chip.
void flashWrite(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* chip) {
    if (size == 4)
        static_cast<Sam7Chip*>(chip)->write32(kFlashBase + static_cast<uint32_t>(offset),
                                              static_cast<uint32_t>(value));
}

uint64_t peripheralRead(uc_engine*, uint64_t offset, unsigned size, void* chip) {
    const uint32_t word =
        static_cast<Sam7Chip*>(chip)->read32(kPeripheralBase + static_cast<uint32_t>(offset));
    return size >= 4 ? word : word & ((1u << (8 * size)) - 1);
}

void peripheralWrite(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* chip) {
    if (size == 4)
        static_cast<Sam7Chip*>(chip)->write32(kPeripheralBase + static_cast<uint32_t>(offset),
                                              static_cast<uint32_t>(value));
}

}  // namespace

ArmRunResult runArmCode(Sam7Chip& chip, uint32_t address, uint64_t maxInstructions) {
    uc_engine* raw = nullptr;
    if (uc_open(UC_ARCH_ARM, UC_MODE_ARM, &raw) != UC_ERR_OK) return ArmRunResult::Faulted;
    std::unique_ptr<uc_engine, EngineCloser> engine(raw);
    uc_ctl_set_cpu_model(raw, UC_CPU_ARM_926);  // an ARMv5 core runs the ARMv4T code the chip runs
    if (uc_mem_map_ptr(raw, kRamBase, kRamBytes, UC_PROT_ALL, chip.ram().data()) != UC_ERR_OK ||
        uc_mmio_map(raw, kFlashBase, kFlashBytes, flashRead, &chip, flashWrite, &chip) != UC_ERR_OK ||
        uc_mmio_map(raw, kPeripheralBase, 0x1000, peripheralRead, &chip, peripheralWrite, &chip) !=
            UC_ERR_OK ||
        uc_mem_map(raw, kReturnAddress, kRomPageBytes, UC_PROT_READ | UC_PROT_EXEC) != UC_ERR_OK) {
        return ArmRunResult::Faulted;
    }
    uint32_t lr = kReturnAddress, sp = kRomStackTop, pc = address;
    uc_reg_write(raw, UC_ARM_REG_LR, &lr);
    uc_reg_write(raw, UC_ARM_REG_SP, &sp);
    if (uc_emu_start(raw, pc, kReturnAddress, 0, maxInstructions) != UC_ERR_OK) return ArmRunResult::Faulted;
    uc_reg_read(raw, UC_ARM_REG_PC, &pc);
    return pc == kReturnAddress ? ArmRunResult::Returned : ArmRunResult::RanAway;
}

}  // namespace nxtsim
