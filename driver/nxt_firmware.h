/* SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * Writing a firmware to an NXT brick, part of the driver's interface (nxt_driver.h includes it;
 * the same conventions hold: C linkage, 32-bit handles, the status last).
 *
 * A brick is sent into firmware-update mode with nxtFirmware_boot (the BOOT telegram; its flash
 * is erased and it restarts in the processor's boot ROM, USB 03eb:6124). A search then lists it
 * last, as "USB<n>::0X03EB::0X6124::FIRMWARE-UPDATE" (a simulated one as
 * "USB::SIM::<ADDR12>::FIRMWARE-UPDATE"); nxtFirmware_openBootRom opens the boot ROM of the
 * search's current resource. Each page is written and read back; nxtFirmware_start then starts
 * the new firmware, and the brick returns on USB as an NXT a few seconds later.
 */
#ifndef QUARVEL_NXT_FIRMWARE_H
#define QUARVEL_NXT_FIRMWARE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The flash a firmware image is written to: 1024 pages of 256 bytes. */
#define NXT_FIRMWARE_PAGE_BYTES 256
#define NXT_FIRMWARE_PAGE_COUNT 1024

/* BOOT: over USB only (else NXT_ERR_BOOT_NOT_OVER_USB, nothing sent), and not while a program
 * runs (NXT_ERR_PROGRAM_RUNNING; asked with GET CURRENT PROGRAM NAME first). On success the
 * brick's connection is gone: every handle on it fails with NXT_ERR_LINK_LOST. */
void nxtFirmware_boot(int32_t nxt, int32_t* status);

/* Opens the boot ROM of the iterator's current resource (one in firmware-update mode, else
 * NXT_ERR_INVALID_ARGUMENT), switches it to binary mode and reads the chip ID into *chipId (may be
 * NULL): NXT_ERR_NOT_AN_NXT, and no handle, when it is not an NXT's processor. Returns the boot
 * ROM handle. The kernel's serial driver is detached from the device while the handle lives. */
int32_t nxtFirmware_openBootRom(int32_t nxtIterator, uint32_t* chipId, int32_t* status);
/* Master clock, flash timing, every locked region unlocked, the page-writing routine loaded into
 * RAM. Before the first page. */
void nxtFirmware_prepareFlash(int32_t bootRom, int32_t* status);
/* Writes page (0..1023) with count bytes (at most 256; the rest of the page zero) and reads it
 * back: NXT_ERR_FLASH_LOCKED, NXT_ERR_FLASH_PROGRAMMING or NXT_ERR_FLASH_VERIFY when the page
 * does not hold them. */
void nxtFirmware_writePage(int32_t bootRom, uint32_t page, const uint8_t* bytes, uint32_t count,
                           int32_t* status);
/* Reads count bytes of flash from offset (from the flash's start). */
void nxtFirmware_readFlash(int32_t bootRom, uint32_t offset, uint8_t* buffer, uint32_t count,
                           int32_t* status);
/* Starts the firmware in flash; the boot ROM handle is gone afterwards. */
void nxtFirmware_start(int32_t bootRom, int32_t* status);
/* Lets go of the boot ROM (the brick stays in firmware-update mode) and gives the device back to
 * the kernel's serial driver. */
void nxtFirmware_closeBootRom(int32_t bootRom, int32_t* status);
/* USB transfers (socket writes and reads for a simulated brick) made on the boot ROM so far. */
uint64_t nxtFirmware_transfers(int32_t bootRom, int32_t* status);

#ifdef __cplusplus
}
#endif

#endif
