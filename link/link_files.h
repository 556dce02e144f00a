// SPDX-License-Identifier: GPL-3.0-or-later
// The brick's files: the whole-file copies between PC and brick, deleting a brick file, and the
// single steps over one driver file object. PC paths are the system's own (UTF-8), handed to the
// OS unchanged; brick file names are 8-bit text handed to the driver byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "link_failure.h"
#include "link_types.h"

// Copies the PC file to the brick under `brickFileName`, replacing a brick file of that name.
// 1 when the brick received the whole file and closed it, else 0 (the window's file commands and
// quarvel-cli rely on exactly 1 or 0 here; the reason comes beside it, below). A new file costs
// no question before its OPEN WRITE, whose answer tells a full flash or a taken name; the old
// brick file is deleted only once the new one is known to fit and its name to be acceptable.
int32_t downloadFile(BrickHandle brick, const std::string& pcPath, const std::string& brickFileName);
// Copies the brick file into the PC file. 1 when the whole brick file was read and the PC file
// replaced by it, else 0 (relied on as for downloadFile); on failure an existing PC file is left exactly as it was (a file with
// further hard links is overwritten in place, and is unchanged unless the disk fails while it is
// written). A brick name that cannot be a PC file name unchanged is refused before anything else,
// as is a PC path whose name holds control characters or a quote. A symbolic link at pcPath is
// followed, unless it lies in a sticky folder everyone may write to and belongs neither to this
// user nor to the folder's owner (the kernel's rule for such folders); the replaced file keeps its
// permission bits.
int32_t uploadFile(BrickHandle brick, const std::string& brickFileName, const std::string& pcPath);

// Whether a brick file name can become a PC file name unchanged, as uploadFile requires. Not so:
// control bytes (C0, DEL, and the five Windows-1252 codes that stand for C1 controls), a double
// quote, a path separator, "." and "..", and the empty name. Such names would reach a terminal or
// a shell as commands, or be cut or moved elsewhere on their way to a PC path.
bool brickNameFitsPcFile(const std::string& brickName);

// Told, after each step of a transfer, the bytes moved so far and the file's whole size.
using TransferProgress = std::function<void(int64_t doneBytes, int64_t totalBytes)>;
// The same copies, told their progress every few kilobytes: a Download then moves the file in
// steps of that size, each a whole number of telegrams; an Upload is told from within its one
// read (over Bluetooth one long READ, told as its bytes arrive). Either way no telegram is added.
int32_t downloadFile(BrickHandle brick, const std::string& pcPath, const std::string& brickFileName,
                     const TransferProgress& progress);
int32_t uploadFile(BrickHandle brick, const std::string& brickFileName, const std::string& pcPath,
                   const TransferProgress& progress);
// The same copies, also telling why one failed: `reason` (when not null) is set on every call,
// to no failure with the result 1. The first failure met is the one told; a Download whose old
// brick file could not be deleted tells why it could not (the brick then refuses the new file as
// existing). PC-side failures have no driver status: PcFileUnreadable for a PC file that cannot
// be opened or read whole, PcFileUnwritable for one that cannot be written or named.
//
// `cancelled` is asked before each step of a transfer that is told its progress; true ends the
// transfer there as a failed one: the brick's handle is closed (a brick frees the sectors of a
// file closed before its last byte, so no half file stays), and an Upload's temporary PC file is
// deleted, leaving an existing PC file as it was.
using TransferCancelled = std::function<bool()>;
int32_t downloadFile(BrickHandle brick, const std::string& pcPath, const std::string& brickFileName,
                     const TransferProgress& progress, FailureReason* reason,
                     const TransferCancelled& cancelled = {});
int32_t uploadFile(BrickHandle brick, const std::string& brickFileName, const std::string& pcPath,
                   const TransferProgress& progress, FailureReason* reason,
                   const TransferCancelled& cancelled = {});
// The same Upload of a file the caller has just seen listed with listedSizeBytes (a search's
// size): the file is opened without a search of its own (one the brick lists empty is never
// opened), so each fact is asked of the brick once.
int32_t uploadListedFile(BrickHandle brick, const std::string& brickFileName, uint32_t listedSizeBytes,
                         const std::string& pcPath, const TransferProgress& progress, FailureReason* reason,
                         const TransferCancelled& cancelled = {});
// A brick frees the sectors of a file closed before its last byte (a transfer cut short, or a
// leftover handle given back), but keeps reporting the lower free flash until its next OPEN
// WRITE or successful DELETE; meanwhile a room check by that figure refuses a file that fits.
// This writes and deletes an empty file of `unusedName` (a name no brick file has), which makes
// the figure true again and leaves nothing behind. The free flash then reported, or a negative
// LinkStatus.
int32_t settleFreeFlash(BrickHandle brick, const std::string& unusedName);

// 1 when the brick file was removed, else a negative LinkStatus (never 0: the Delete command
// relies on 1 alone meaning removed).
int32_t deleteBrickFile(BrickHandle brick, const std::string& brickFileName);
// The same, with `reason` (when not null) set to failureReasonOf of a failure, else to none.
int32_t deleteBrickFile(BrickHandle brick, const std::string& brickFileName, FailureReason* reason);

// Single steps: the value named (1 for an action), or clampStatus(status) when the driver reports
// non-zero; the transfers and their tests rely on these forms.
// A name holding a zero byte is refused with -1 before the driver is called.
BrickFileHandle createBrickFile(BrickHandle brick, const std::string& name);  // the file object
int32_t openBrickFileForWrite(BrickFileHandle file, uint32_t sizeBytes);      // 1
// The same, each WRITE then waiting for its reply: slower, but fit for any link that answers.
int32_t openBrickFileForWriteAnswered(BrickFileHandle file, uint32_t sizeBytes);      // 1
int32_t writeBrickFile(BrickFileHandle file, const uint8_t* buffer, uint32_t count);  // bytes written
int32_t closeBrickFile(BrickFileHandle file);                                         // 1
int32_t getBrickFileSize(BrickFileHandle file);                                       // size in bytes
int32_t openBrickFileForRead(BrickFileHandle file);                                   // 1
int32_t openBrickFileForReadListed(BrickFileHandle file, uint32_t listedSizeBytes);   // 1, no search
int32_t readBrickFile(BrickFileHandle file, uint8_t* buffer, uint32_t count);         // bytes read
// The same, told from within the read how many of its bytes have arrived (over Bluetooth also
// within one long READ, as they come in; no telegram is added for it). `arrived` returns false to
// stop the read after the READ in flight; the bytes read so far are then the result. It must not
// call the link.
int32_t readBrickFile(BrickFileHandle file, uint8_t* buffer, uint32_t count,
                      const std::function<bool(uint32_t arrivedBytes)>& arrived);
// Removes the file on the brick, then destroys the object: the result of destroyBrickFile.
int32_t removeBrickFile(BrickHandle brick, BrickFileHandle file);
int32_t destroyBrickFile(BrickHandle brick, BrickFileHandle file);  // 1
