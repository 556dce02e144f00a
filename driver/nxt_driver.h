/* SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * The NXT driver's public interface: discovery, opening a brick, brick information, direct
 * commands, file objects, file and module iterators, module objects. Every operation has C
 * linkage, takes and gives 32-bit signed handles, and reports through its last argument, a
 * signed 32-bit status that the caller sets to 0: afterwards 0 is success, a negative value an
 * error (one of the codes below), a positive value a warning. A call made with a status that is
 * already non-zero still runs and overwrites it.
 *
 * Handles are entries in one table that knows each entry's kind. A handle of 0, a negative one,
 * one that was never given out, one that was destroyed, or one of the wrong kind gives
 * NXT_ERR_INVALID_HANDLE or NXT_ERR_WRONG_HANDLE_KIND and no exchange with any brick.
 *
 * Text is NUL-terminated 8-bit text, passed through to the brick byte for byte. Every name
 * buffer the driver fills is 256 bytes; it is zero-filled first and always NUL-terminated.
 *
 * Every exchange with a brick (one telegram and its reply) runs under that brick connection's
 * lock and ends within the transport's reply timeout, to which a wait adds the time the slowest
 * link (10000 bytes a second) takes for the bytes still on their way (telegrams sent without a
 * reply, and a long reply's own length); a brick that does not answer in time is treated as
 * lost, and every later exchange on that connection fails with NXT_ERR_LINK_LOST.
 */
#ifndef QUARVEL_NXT_DRIVER_H
#define QUARVEL_NXT_DRIVER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Size of every name buffer the driver fills. */
#define NXT_NAME_BUFFER_SIZE 256

/*
 * Status codes. Transport and driver faults lie between -100 and -199; -1 is never used by the
 * driver, so that a caller can keep it for its own "warning" or "mismatch" results. A system
 * command whose reply carries the brick status byte B (0x81..0x9B, docs/nxt-protocol-notes.md)
 * fails with NXT_ERR_BRICK_STATUS_BASE - B, so that every brick status has its own code; the
 * named ones below are those the driver's callers meet. Direct-command status bytes are not
 * driver errors: sendDirectCommand hands them over in the reply.
 */
enum NxtDriverStatus {
    NXT_OK = 0,

    NXT_ERR_NOT_STARTED = -100,       /* sdk_init not called, or sdk_close already called */
    NXT_ERR_INVALID_HANDLE = -101,    /* 0, negative, unknown or destroyed handle */
    NXT_ERR_WRONG_HANDLE_KIND = -102, /* a valid handle of another kind */
    NXT_ERR_INVALID_ARGUMENT = -103,  /* null pointer, oversize buffer, count out of range */
    NXT_ERR_NAME_TOO_LONG = -104,     /* a brick file name of more than 19 bytes */
    NXT_ERR_NO_BRICK_FOUND = -105,    /* a search found no brick at all */
    NXT_ERR_NO_MORE_BRICKS = -106,    /* advancing past the last brick of a search */
    NXT_ERR_FILE_STATE = -107,        /* file object not open, or open the other way */
    NXT_ERR_FILE_INCOMPLETE = -108,   /* after closing, the brick lists no whole written file */
    NXT_ERR_PATTERN_NAME = -109,      /* a brick file name holding '*', which the brick would
                                          take as a pattern for other files */

    NXT_ERR_TIMEOUT = -110,              /* the brick did not answer within the reply timeout */
    NXT_ERR_LINK_LOST = -111,            /* the connection broke, or was lost before */
    NXT_ERR_SHORT_REPLY = -112,          /* the reply is shorter than its layout */
    NXT_ERR_MALFORMED_REPLY = -113,      /* the reply's type byte or length field is wrong */
    NXT_ERR_OPCODE_MISMATCH = -114,      /* the reply echoes another opcode */
    NXT_ERR_OPEN_FAILED = -115,          /* the transport could not be opened */
    NXT_ERR_ACCESS_DENIED = -116,        /* the device exists but may not be opened (rights) */
    NXT_ERR_USB = -117,                  /* any other libusb failure */
    NXT_ERR_IO = -118,                   /* any other read or write failure of the transport */
    NXT_ERR_REPLY_TOO_LARGE = -119,      /* the reply does not fit the caller's buffer */
    NXT_ERR_FIRMWARE_UPDATE_MODE = -120, /* a brick in firmware-update (SAM-BA) mode: no NXT firmware runs */
    NXT_ERR_DEVICE_BUSY = -121, /* another program holds it: USB interface claimed, serial port in use */

    NXT_ERR_BT_UNAVAILABLE = -130,  /* no BlueZ service (pairing: or no adapter switched on) */
    NXT_ERR_BT_NOT_PAIRED = -131,   /* connecting to a brick that is not paired */
    NXT_ERR_BT_AUTH_FAILED = -132,  /* wrong passkey, or the brick refused */
    NXT_ERR_BT_AUTH_TIMEOUT = -133, /* nobody confirmed the pairing on the brick */
    NXT_ERR_BT_AUTH_REJECTED = -134,
    NXT_ERR_BT_AUTH_CANCELED = -135, /* the link dropped while pairing */
    NXT_ERR_BT_UNREACHABLE = -136,   /* brick off or out of range */
    NXT_ERR_BT_IN_PROGRESS = -137,
    NXT_ERR_BT_FAILED = -138,          /* any other BlueZ failure */
    NXT_ERR_BT_UNKNOWN_DEVICE = -139,  /* BlueZ no longer knows the device */
    NXT_ERR_BT_INVALID_PASSKEY = -140, /* empty, or longer than 16 characters */
    NXT_ERR_BT_NO_ADAPTER = -141,      /* BlueZ runs but knows no Bluetooth adapter */
    NXT_ERR_BT_ADAPTER_OFF = -142,     /* every Bluetooth adapter is switched off */

    /* Firmware writing (nxt_firmware.h). */
    NXT_ERR_NOT_AN_NXT = -150,        /* a boot ROM whose chip ID is not an NXT's processor */
    NXT_ERR_FLASH_VERIFY = -151,      /* a flash page read back unlike what was written */
    NXT_ERR_FLASH_LOCKED = -152,      /* a flash region stayed locked */
    NXT_ERR_FLASH_PROGRAMMING = -153, /* the flash controller reported a programming error */
    NXT_ERR_BOOT_NOT_OVER_USB = -154, /* BOOT is taken over USB only */
    NXT_ERR_PROGRAM_RUNNING = -155,   /* BOOT refused while a program runs */

    NXT_ERR_BRICK_STATUS_BASE = -1000,
    NXT_ERR_BRICK_NO_MORE_HANDLES = -1000 - 0x81,
    NXT_ERR_BRICK_NO_SPACE = -1000 - 0x82,
    NXT_ERR_BRICK_NO_MORE_FILES = -1000 - 0x83,
    NXT_ERR_BRICK_EOF_EXPECTED = -1000 - 0x84,
    NXT_ERR_BRICK_END_OF_FILE = -1000 - 0x85,
    NXT_ERR_BRICK_NOT_LINEAR_FILE = -1000 - 0x86,
    NXT_ERR_BRICK_FILE_NOT_FOUND = -1000 - 0x87,
    NXT_ERR_BRICK_HANDLE_ALREADY_CLOSED = -1000 - 0x88,
    NXT_ERR_BRICK_NO_LINEAR_SPACE = -1000 - 0x89,
    NXT_ERR_BRICK_UNDEFINED_ERROR = -1000 - 0x8A,
    NXT_ERR_BRICK_FILE_IS_BUSY = -1000 - 0x8B,
    NXT_ERR_BRICK_NO_WRITE_BUFFERS = -1000 - 0x8C,
    NXT_ERR_BRICK_APPEND_NOT_POSSIBLE = -1000 - 0x8D,
    NXT_ERR_BRICK_FILE_IS_FULL = -1000 - 0x8E,
    NXT_ERR_BRICK_FILE_EXISTS = -1000 - 0x8F,
    NXT_ERR_BRICK_MODULE_NOT_FOUND = -1000 - 0x90,
    NXT_ERR_BRICK_OUT_OF_BOUNDARY = -1000 - 0x91,
    NXT_ERR_BRICK_ILLEGAL_FILE_NAME = -1000 - 0x92,
    NXT_ERR_BRICK_ILLEGAL_HANDLE = -1000 - 0x93,
    NXT_ERR_BRICK_BT_BUSY = -1000 - 0x94 /* the Bluetooth chip is still busy, e.g. taking a new name */
};

/* A short English name of a status ("NXT_ERR_TIMEOUT", "BRICK_FILE_NOT_FOUND", ...), for logs
 * and test messages; never NULL. */
const char* nxtStatusName(int32_t status);

/* Starts and stops the driver. sdk_close closes every brick connection and invalidates every
 * handle; no exchange is in flight when it returns. */
void sdk_init(void);
void sdk_close(void);

/* ---- Discovery ------------------------------------------------------------------------------
 * A search lists, in this order: USB bricks; the serial ports COM1..COM8 (/dev/rfcomm0..7, or
 * the prefix named by NXT_RFCOMM_PREFIX followed by 0..7) that exist; with the Bluetooth flag,
 * real Bluetooth bricks; then the simulated bricks of the runtime folder (Bluetooth ones only
 * with the flag); last, bricks in firmware-update mode on the USB bus (USB 03eb:6124, named
 * "USB<n>::0X03EB::0X6124::FIRMWARE-UPDATE"), which cannot be opened (getNXT fails with
 * NXT_ERR_FIRMWARE_UPDATE_MODE) but tell a caller why no USB brick answers. The search timeout is in milliseconds and bounds the Bluetooth discovery.
 * Resource names begin with "USB", "COM<n>" or "BTH". The iterator stands on the first brick;
 * with no brick at all it fails with NXT_ERR_NO_BRICK_FOUND and returns 0. */
int32_t nFANTOM100_createNXTIterator(uint8_t searchBluetooth, uint32_t bluetoothSearchTimeoutMs,
                                     int32_t* status);
void nFANTOM100_iNXTIterator_getName(int32_t nxtIterator, char* resourceName, int32_t* status);
/* 0 when the iterator moved on to another brick; NXT_ERR_NO_MORE_BRICKS at the end. */
void nFANTOM100_iNXTIterator_advance(int32_t nxtIterator, int32_t* status);
/* Opens the current brick and returns its brick handle. A brick already open in this process
 * shares its connection. */
int32_t nFANTOM100_iNXTIterator_getNXT(int32_t nxtIterator, int32_t* status);
void nFANTOM100_destroyNXTIterator(int32_t nxtIterator, int32_t* status);
/* What the search knows of the current brick besides its name, without any exchange: a set of
 * NXT_RESOURCE_* bits. */
enum {
    NXT_RESOURCE_PAIRED = 1, /* a Bluetooth brick paired with this PC */
    NXT_RESOURCE_OPEN = 2    /* open in this process: getNXT shares that connection */
};
uint32_t nFANTOM100_iNXTIterator_getFlags(int32_t nxtIterator, int32_t* status);

/* Lets go of an opened brick: its connection is closed after any exchange in flight (a USB
 * brick's interface is released and its device closed, a serial or Bluetooth link is closed), so
 * that another program, or a later getNXT, can reach the brick. Every handle that shares the
 * connection (other brick handles, files, iterators) fails afterwards with NXT_ERR_LINK_LOST; the
 * brick handle itself is removed. */
void nFANTOM100_destroyNXT(int32_t nxt, int32_t* status);
/* Opens a lost connection of this brick handle again, to the device it was opened from (its
 * leftover brick handles are given back as at any open). 0 when the connection works (also when
 * it was never lost); else the status of the opening, NXT_ERR_LINK_LOST for a brick handle made
 * on no device of its own. Only this handle gets the new connection: files, iterators, modules
 * and other brick handles of the lost one keep failing with NXT_ERR_LINK_LOST (the brick handles
 * they held may be another's by now), and can still be destroyed through this handle. */
void nFANTOM100_iNXT_reconnect(int32_t nxt, int32_t* status);

/* Pairs with the Bluetooth brick of the resource name, handing it the passkey. 0 when paired
 * (already paired counts). pairedResourceName (256 bytes, may be NULL) gets the resource name
 * to open the brick by. The passkey is never logged. */
void nFANTOM100_pairBluetooth(const char* resourceName, const char* passkey, char* pairedResourceName,
                              int32_t* status);

/* Whether real Bluetooth can work, for explaining a search that found no Bluetooth brick: 0 when
 * BlueZ answers on the system bus with an adapter switched on, else NXT_ERR_BT_UNAVAILABLE (no
 * BlueZ), NXT_ERR_BT_NO_ADAPTER or NXT_ERR_BT_ADAPTER_OFF. Takes at most about two seconds. */
void nFANTOM100_checkBluetooth(int32_t* status);

/* ---- Brick information and direct commands --------------------------------------------------- */

/* GET DEVICE INFO. name: 256 bytes; btAddress: 8 bytes (6 address bytes MSB first, then 0);
 * signalStrength: 4 bytes; availableFlash: free user flash in bytes. Any output may be NULL. */
void nFANTOM100_iNXT_getDeviceInfo(int32_t nxt, char* name, uint8_t* btAddress, uint8_t* signalStrength,
                                   uint32_t* availableFlash, int32_t* status);
/* GET FIRMWARE VERSION, the outputs in this order whatever the order on the wire. */
void nFANTOM100_iNXT_getFirmwareVersion(int32_t nxt, uint8_t* protocolMajor, uint8_t* protocolMinor,
                                        uint8_t* firmwareMajor, uint8_t* firmwareMinor, int32_t* status);
/* command starts with the direct command's opcode; the driver puts the type byte in front
 * (0x00 with requireResponse, else 0x80). The reply, without its type byte, starts with the
 * echoed opcode and the brick's status byte; the driver checks the echo. Returns the number of
 * reply bytes stored (at most responseSize); a reply longer than responseSize fails with
 * NXT_ERR_REPLY_TOO_LARGE. Without requireResponse nothing is read and 0 is returned. */
uint32_t nFANTOM100_iNXT_sendDirectCommand(int32_t nxt, uint8_t requireResponse, const uint8_t* command,
                                           uint32_t commandSize, uint8_t* response, uint32_t responseSize,
                                           int32_t* status);

/* ---- File objects -------------------------------------------------------------------------
 * createFile makes no exchange; it refuses a name holding '*' (NXT_ERR_PATTERN_NAME), since the
 * brick would read such a name as a pattern for other files. openForWrite is OPEN WRITE with the
 * final size; write sends as many WRITE telegrams as the data needs, without asking for replies,
 * and never past the size (the rest is refused with NXT_ERR_BRICK_EOF_EXPECTED); so close of a
 * file opened for writing sends CLOSE and then looks the file up: it fails with
 * NXT_ERR_FILE_INCOMPLETE unless the brick lists it with the size given, which it does only once
 * it has taken every byte. openForRead looks the file up with FIND FIRST on its exact name and
 * sends OPEN READ only for a file listed with a size other than 0 (an empty file is opened
 * without the brick and reads as 0 bytes; the search's CLOSE then goes without a reply, the
 * OPEN READ's reply showing it carried out); read sends READs of at most 58 bytes over USB and,
 * over Bluetooth, long READs of what is left of the file (at most 65529 bytes each; a brick that
 * does not answer those as expected is read again from where it stood, in 122-byte and then
 * 58-byte READs); remove sends DELETE (the object stays, closed). With the environment setting
 * NXT_REPLIED_TRANSFERS=1 every WRITE asks for its reply (and close then trusts them) and READs
 * stay at 58 bytes on every link. getSize works before opening and then gives the size a reading
 * delivers: the data size of a data file, not the space allocated for it (FIND FIRST, then a
 * brief OPEN READ unless the file is listed empty). A file object may be opened again after
 * close. */
int32_t nFANTOM100_iNXT_createFile(int32_t nxt, const char* fileName, int32_t* status);
void nFANTOM100_iNXT_destroyFile(int32_t nxt, int32_t file, int32_t* status);
void nFANTOM100_iFile_openForRead(int32_t file, int32_t* status);
/* openForRead of a file the caller has just seen listed with listedSizeBytes (the size a file
 * iterator gave): no FIND FIRST of its own, OPEN READ only for a size other than 0. */
void nFANTOM100_iFile_openForReadListed(int32_t file, uint32_t listedSizeBytes, int32_t* status);
void nFANTOM100_iFile_openForWrite(int32_t file, uint32_t sizeInBytes, int32_t* status);
/* openForWrite whose WRITEs each ask for their reply, as with NXT_REPLIED_TRANSFERS=1: slower,
 * but no telegram goes out before the one ahead of it was answered, so no wait covers more than
 * one telegram, however slow the link. */
void nFANTOM100_iFile_openForWriteAnswered(int32_t file, uint32_t sizeInBytes, int32_t* status);
void nFANTOM100_iFile_close(int32_t file, int32_t* status);
void nFANTOM100_iFile_remove(int32_t file, int32_t* status);
/* Both return the bytes moved, also when they fail part of the way. */
uint32_t nFANTOM100_iFile_read(int32_t file, uint8_t* buffer, uint32_t count, int32_t* status);
/* Told, from within a read, how many of its bytes have arrived so far: after each READ, and over
 * Bluetooth also within one long READ as its bytes come in (no telegram is added for it). It runs
 * while the brick connection is held and must not call the driver. A value other than 0 asks the
 * read to stop after the READ in flight (a long reply cannot be cut short); the read then returns
 * the bytes moved with status 0. */
typedef int (*NxtReadProgress)(void* context, uint32_t arrivedBytes);
/* nFANTOM100_iFile_read, telling progress (may be NULL) its progress with context. */
uint32_t nFANTOM100_iFile_readWithProgress(int32_t file, uint8_t* buffer, uint32_t count,
                                           NxtReadProgress progress, void* context, int32_t* status);
uint32_t nFANTOM100_iFile_write(int32_t file, const uint8_t* buffer, uint32_t count, int32_t* status);
uint32_t nFANTOM100_iFile_getSize(int32_t file, int32_t* status);

/* ---- File and module iterators ------------------------------------------------------------
 * createFileIterator is FIND FIRST; the iterator stands on the first match, or the call fails
 * (no match: NXT_ERR_BRICK_FILE_NOT_FOUND) and returns 0. advance is FIND NEXT. A module
 * iterator (REQUEST FIRST / NEXT MODULE) is advanced and destroyed through the file-iterator
 * operations as well; destroying either kind releases the brick's search handle. */
int32_t nFANTOM100_iNXT_createFileIterator(int32_t nxt, const char* pattern, int32_t* status);
void nFANTOM100_iNXT_destroyFileIterator(int32_t nxt, int32_t iterator, int32_t* status);
void nFANTOM100_iFileIterator_advance(int32_t iterator, int32_t* status);
void nFANTOM100_iFileIterator_getName(int32_t iterator, char* name, int32_t* status);
/* The size of the current file (as FIND FIRST / NEXT report it). */
uint32_t nFANTOM100_iFileIterator_getSize(int32_t iterator, int32_t* status);

int32_t nFANTOM100_iNXT_createModuleIterator(int32_t nxt, const char* pattern, int32_t* status);
void nFANTOM100_iModuleIterator_getName(int32_t moduleIterator, char* name, int32_t* status);
/* A module object holding the current module's name, size, ID and IO-map size. */
int32_t nFANTOM100_iModuleIterator_getModule(int32_t moduleIterator, int32_t* status);
void nFANTOM100_iNXT_destroyModule(int32_t nxt, int32_t module, int32_t* status);
uint32_t nFANTOM100_iModule_getModuleSize(int32_t module, int32_t* status);
uint32_t nFANTOM100_iModule_getModuleID(int32_t module, int32_t* status);
/* The size of the module's IO map in bytes, as the module search reported it. */
uint32_t nFANTOM100_iModule_getIOMapSize(int32_t module, int32_t* status);
/* READ IO MAP: count bytes of the module's IO map from offset into buffer, in as many READ IO MAP
 * telegrams as needed (at most 55 bytes each over USB, 119 over Bluetooth). Returns the bytes read, also when it fails part of the way; a range past
 * the IO map's end fails with the brick's NXT_ERR_BRICK_OUT_OF_BOUNDARY. */
uint32_t nFANTOM100_iModule_readIOMap(int32_t module, uint32_t offset, uint32_t count, uint8_t* buffer,
                                      int32_t* status);

/* SET BRICK NAME: at most 15 bytes (else NXT_ERR_NAME_TOO_LONG). The brick answers before its
 * Bluetooth chip has taken the name; while it is busy with that, a rename fails with the brick
 * status NXT_ERR_BRICK_BT_BUSY. Over Bluetooth an answered SET BRICK NAME is followed by one GET
 * DEVICE INFO, so that the link is never given back right after it (that has left a brick's
 * Bluetooth stuck until it was switched off); its outcome does not change the status. */
void nFANTOM100_iNXT_setName(int32_t nxt, const char* newName, int32_t* status);

#ifdef __cplusplus
}
#endif

#include "nxt_firmware.h"

#endif
