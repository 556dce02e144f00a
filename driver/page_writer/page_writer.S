@ SPDX-License-Identifier: GPL-3.0-or-later
@ The page-writing routine the driver loads into a brick's RAM through the boot ROM (firmware
@ update). Called with the boot ROM's G command (ARM mode, return by bx lr), it writes one flash
@ page of the AT91SAM7S256: it waits until the flash controller is ready, copies the 256 bytes of
@ the page buffer in RAM to the page's own address in flash (32-bit stores fill the controller's
@ page buffer), gives the write-page command and waits until it is done.
@
@ Memory, in the RAM the boot ROM leaves free (0x00202000 and above):
@   0x00202000  this routine
@   0x00202100  the page's 256 bytes, set by the PC before each call
@   0x00202200  the page number, 0..1023, set with the bytes (one S command carries both)
@   0x00202204  result, for the PC to read when a page does not read back as written: the lock error (bit 2) and programming error (bit 3) bits of every MC_FSR read
@               during the call; MC_FSR clears them as it is read, so only the routine sees them.
@
@ Only r0-r3 and r12 are used freely; r4 and lr are saved, as the boot ROM expects of a callee.
@ make_page_writer.sh assembles this into page_writer_code.h, which is committed beside it.

        .syntax unified
        .arm
        .text
        .global page_writer

        .equ MC_BASE,      0xFFFFFF00
        .equ MC_FCR,       0x64
        .equ MC_FSR,       0x68
        .equ FLASH_BASE,   0x00100000
        .equ PAGE_BUFFER,  0x00202100
        .equ PARAMETERS,   0x00202200      @ right after the page buffer
        .equ FSR_READY,    0x01
        .equ FSR_ERRORS,   0x0C
        .equ WRITE_PAGE,   0x5A000001

page_writer:
        push    {r4, lr}
        ldr     r12, =PARAMETERS
        ldr     r2, [r12]               @ the page number
        mov     r4, #0                  @ the error bits seen
        ldr     r0, =MC_BASE
1:      ldr     r3, [r0, #MC_FSR]       @ wait for ready
        and     r1, r3, #FSR_ERRORS
        orr     r4, r4, r1
        tst     r3, #FSR_READY
        beq     1b
        ldr     r1, =PAGE_BUFFER
        mov     r3, #FLASH_BASE
        add     r3, r3, r2, lsl #8      @ the page's address in flash
        add     r12, r1, #256           @ the end of the page buffer: the parameters
2:      ldr     lr, [r1], #4            @ one word at a time: the controller takes 32-bit stores
        str     lr, [r3], #4
        cmp     r1, r12
        bne     2b
        ldr     r3, =WRITE_PAGE
        orr     r3, r3, r2, lsl #8
        str     r3, [r0, #MC_FCR]
3:      ldr     r3, [r0, #MC_FSR]       @ wait until the page is written
        and     r1, r3, #FSR_ERRORS
        orr     r4, r4, r1
        tst     r3, #FSR_READY
        beq     3b
        str     r4, [r12, #4]           @ r12 still points at the parameters
        pop     {r4, lr}
        bx      lr

        .ltorg
