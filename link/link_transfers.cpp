// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-file operations: Download (PC to brick), Upload (brick to PC) and deleting a brick
// file. A transfer holds the whole file in one buffer and moves it with one driver call: an
// Upload also when its progress is to be told (the driver tells it from within the read), a
// Download then in steps of a few kilobytes (its WRITEs go without replies, so the steps add no
// telegram).
//
// Neither copy loses what it replaces: a Download reads the PC file completely and checks the
// name; the brick's answer to its OPEN WRITE then says whether the name is taken. Only then is
// the room counted and the old brick file read into memory before it is deleted; when the new
// file cannot be written whole, the old one is written back. An Upload replaces the PC file (see
// PcReplacementFile) only after a whole brick read that the brick's CLOSE confirmed.
#include <algorithm>
#include <limits>
#include <optional>

#include "detail/flash_room.h"
#include "detail/link_text.h"
#include "detail/pc_files.h"
#include "link_connection.h"
#include "link_failure.h"
#include "link_files.h"
#include "link_info.h"
#include "nxt_driver.h"

namespace {

// Closes (unless close() already did) and then destroys a file object when the transfer ends,
// whatever its outcome: the link keeps no driver object beyond the operation that made it.
// Closing an object that never got opened is refused by the driver and does no harm.
class TransferFile {
public:
    TransferFile(BrickHandle brick, BrickFileHandle file) : brick_(brick), file_(file) {}
    ~TransferFile() {
        if (!closed_) closeBrickFile(file_);
        destroyBrickFile(brick_, file_);
    }
    TransferFile(const TransferFile&) = delete;
    TransferFile& operator=(const TransferFile&) = delete;

    // The result of closeBrickFile.
    int32_t close() {
        closed_ = true;
        return closeBrickFile(file_);
    }

private:
    BrickHandle brick_;
    BrickFileHandle file_;
    bool closed_ = false;
};

// The 0 result of a failed copy, with its reason stored where the caller wants it.
class Outcome {
public:
    explicit Outcome(FailureReason* reason) : reason_(reason) {
        if (reason_) *reason_ = {};
    }
    int32_t fail(FailureReason reason) {
        if (reason_) *reason_ = reason;
        return 0;
    }
    int32_t fail(FailureCause cause) { return fail(failureReasonOf(cause)); }
    int32_t fail(LinkStatus status) { return fail(failureReasonOf(clampStatus(status))); }

private:
    FailureReason* reason_;
};

// A step moves a whole number of both the 61-byte WRITE and the 58-byte READ chunks, so that a
// transfer told its progress sends the same telegrams as one made in a single step.
constexpr uint32_t kProgressStepBytes = 61 * 58;

// Moves `sizeBytes` through `move` (a driver write or read at the file's current position), in
// one step without a progress, else in steps told to it until `cancelled` says so. The bytes
// moved, or the negative LinkStatus of the step that failed.
template <typename Move>
int32_t moveInSteps(uint32_t sizeBytes, const TransferProgress& progress, const TransferCancelled& cancelled,
                    Move move) {
    if (!progress) return move(0, sizeBytes);
    progress(0, sizeBytes);
    if (sizeBytes == 0) return move(0, 0);
    uint32_t doneBytes = 0;
    while (doneBytes < sizeBytes) {
        if (cancelled && cancelled()) break;
        const uint32_t step = std::min(sizeBytes - doneBytes, kProgressStepBytes);
        const int32_t moved = move(doneBytes, step);
        if (moved < 0) return moved;
        doneBytes += static_cast<uint32_t>(moved);
        if (static_cast<uint32_t>(moved) != step) break;
        progress(doneBytes, sizeBytes);
    }
    return static_cast<int32_t>(doneBytes);
}

// Reads the whole open file in one driver call, telling the progress from within it (over
// Bluetooth that is one long READ, whose bytes are told as they arrive) at the same steps as a
// Download, so that showing progress costs no telegram. `cancelled` stops it after the READ in
// flight. The bytes read, or the negative LinkStatus of the read.
int32_t readTellingProgress(BrickFileHandle file, std::vector<uint8_t>& content,
                            const TransferProgress& progress, const TransferCancelled& cancelled) {
    const auto sizeBytes = static_cast<uint32_t>(content.size());
    if (!progress && !cancelled) return readBrickFile(file, content.data(), sizeBytes);
    if (progress) progress(0, sizeBytes);
    if (cancelled && cancelled()) return 0;
    uint32_t nextStep = kProgressStepBytes;
    return readBrickFile(file, content.data(), sizeBytes, [&](uint32_t arrivedBytes) {
        if (progress && (arrivedBytes >= nextStep || arrivedBytes == sizeBytes)) {
            progress(arrivedBytes, sizeBytes);
            nextStep = (arrivedBytes / kProgressStepBytes + 1) * kProgressStepBytes;
        }
        return !(cancelled && cancelled());
    });
}

// The brick file a Download replaces, read whole before it is deleted, so that the Download can
// write it back when the new file cannot be written.
struct OldBrickFile {
    bool exists = false;
    std::vector<uint8_t> bytes;
};

// Reads the brick file of that name whole into *old; no such file is no failure.
FailureReason readOldFile(BrickHandle brick, const std::string& brickFileName, OldBrickFile* old) {
    const BrickFileHandle file = createBrickFile(brick, brickFileName);
    if (file <= 0) return failureReasonOf(file < 0 ? file : -1);
    TransferFile transfer(brick, file);
    // Opened first, the file's size is the one its OPEN READ gave: asked once, not again.
    if (const int32_t opened = openBrickFileForRead(file); opened != 1) {
        const FailureReason reason = failureReasonOf(opened);
        return reason.cause == FailureCause::NoSuchFile ? FailureReason{} : reason;
    }
    const int32_t sizeBytes = getBrickFileSize(file);
    if (sizeBytes < 0) return failureReasonOf(sizeBytes);
    old->exists = true;
    old->bytes.assign(static_cast<size_t>(sizeBytes), 0);
    const int32_t readBytes = readBrickFile(file, old->bytes.data(), static_cast<uint32_t>(sizeBytes));
    if (readBytes < 0) return failureReasonOf(readBytes);
    if (readBytes != sizeBytes) return failureReasonOf(-1);
    return failureReasonOf(std::min(transfer.close(), 0));
}

// Whether the brick file of that name holds exactly `content` (read whole to see).
bool brickFileHolds(BrickHandle brick, const std::string& brickFileName,
                    const std::vector<uint8_t>& content) {
    OldBrickFile found;
    return !readOldFile(brick, brickFileName, &found).failed() && found.exists && found.bytes == content;
}

// What writing a new brick file met.
struct NewFileWrite {
    FailureReason failure;       // none when the brick holds the whole file
    bool refusedAtOpen = false;  // its OPEN WRITE was refused: nothing of it reached the brick
};

// Streamed: the WRITEs go without replies, as fast as the link takes them. Answered: each WRITE
// waits for its reply, so no wait covers more than one telegram however slow the link.
enum class WriteWay { Streamed, Answered };

// Writes `content` as a new brick file of that name: the brick keeps it only once it is closed
// whole (it holds the last bytes until then), so a close that fails leaves no file there, however
// many bytes went out. An existing file of that name makes the brick refuse the OPEN WRITE.
NewFileWrite writeNewFile(BrickHandle brick, const std::string& brickFileName,
                          const std::vector<uint8_t>& content, const TransferProgress& progress,
                          const TransferCancelled& cancelled, WriteWay way = WriteWay::Streamed) {
    const BrickFileHandle file = createBrickFile(brick, brickFileName);
    if (file <= 0) return {failureReasonOf(file < 0 ? file : -1), true};
    TransferFile transfer(brick, file);
    const auto size32 = static_cast<uint32_t>(content.size());
    const int32_t opened = way == WriteWay::Answered ? openBrickFileForWriteAnswered(file, size32)
                                                     : openBrickFileForWrite(file, size32);
    if (opened != 1) return {failureReasonOf(opened), true};
    const int32_t writtenBytes =
        moveInSteps(size32, progress, cancelled, [&](uint32_t offset, uint32_t count) {
            return writeBrickFile(file, content.data() + offset, count);
        });
    const int32_t closed = transfer.close();
    if (writtenBytes < 0) return {failureReasonOf(writtenBytes)};
    if (closed != 1) return {failureReasonOf(closed)};
    if (static_cast<uint32_t>(writtenBytes) != size32) return {failureReasonOf(-1)};
    return {};
}

bool wasCancelled(const TransferCancelled& cancelled) { return cancelled && cancelled(); }

// A Download that timed out on its link is tried once more, when the brick can be reached again
// (the lost connection's brick handles are given back then, so no half file stays): each WRITE
// answered this time, as a link too slow for streamed WRITEs still carries those. A cut at the
// CLOSE can have left the whole file on the brick, which the retry then finds there. The
// retry's outcome, or nothing when it was not made.
std::optional<NewFileWrite> writeAgainIfTimedOut(BrickHandle brick, const std::string& brickFileName,
                                                 const std::vector<uint8_t>& content,
                                                 const NewFileWrite& failed, const TransferProgress& progress,
                                                 const TransferCancelled& cancelled) {
    if (failed.failure.status != NXT_ERR_TIMEOUT || wasCancelled(cancelled)) return std::nullopt;
    if (reconnectBrick(brick) != 1) return std::nullopt;
    NewFileWrite again = writeNewFile(brick, brickFileName, content, progress, cancelled, WriteWay::Answered);
    if (again.refusedAtOpen && again.failure.status == NXT_ERR_BRICK_FILE_EXISTS &&
        brickFileHolds(brick, brickFileName, content)) {
        return NewFileWrite{};
    }
    return again;
}

// A Download over a brick file of that name, which the brick has just said exists: the old
// file is read whole and deleted only once the new one is known to fit, and written back when
// the new one cannot be written.
FailureReason replaceFile(BrickHandle brick, const std::string& brickFileName,
                          const std::vector<uint8_t>& content, const TransferProgress& progress,
                          const TransferCancelled& cancelled) {
    const int32_t freeFlashBytes = getFreeFlash(brick);
    if (freeFlashBytes < 0) return failureReasonOf(freeFlashBytes);
    OldBrickFile old;
    if (const FailureReason unread = readOldFile(brick, brickFileName, &old); unread.failed()) return unread;
    // Counted in the brick's sectors: a file that cannot fit even in all the room there is
    // never costs the old one.
    if (!linkdetail::fitsAfterReplacing(freeFlashBytes, static_cast<int64_t>(old.bytes.size()), old.exists,
                                        static_cast<int64_t>(content.size()))) {
        return failureReasonOf(FailureCause::NoRoom);
    }
    if (old.exists) {
        // A file that stays (busy: a running program holds it) would make the brick refuse the
        // new one as existing; its own reason is the one to give.
        const int32_t deleted = deleteBrickFile(brick, brickFileName);
        if (deleted != 1 && failureReasonOf(deleted).cause != FailureCause::NoSuchFile)
            return failureReasonOf(deleted);
    }
    const NewFileWrite written = writeNewFile(brick, brickFileName, content, progress, cancelled);
    if (!written.failure.failed()) return {};
    const std::optional<NewFileWrite> again =
        writeAgainIfTimedOut(brick, brickFileName, content, written, progress, cancelled);
    if (again && !again->failure.failed()) return {};
    if (!old.exists) return written.failure;
    // A lost link is opened again for the old file's sake, unless the brick, once reached, holds
    // the whole new file after all (a cut at its CLOSE, which the reconnection's leftover CLOSE
    // ended).
    if (written.failure.cause == FailureCause::LinkLost && reconnectBrick(brick) == 1 &&
        brickFileHolds(brick, brickFileName, content)) {
        return {};
    }
    // Whether a program finds one unbroken run of flash is known only once the brick tries, and
    // the old file's own run is free again for it. A cancelled Download puts the old file back
    // as well, uncancelled: it is the file the user had.
    // (Its OPEN WRITE also sets the brick's free-flash figure right again.)
    writeNewFile(brick, brickFileName, old.bytes, TransferProgress{}, TransferCancelled{});
    return written.failure;
}

}  // namespace

int32_t downloadFile(BrickHandle brick, const std::string& pcPath, const std::string& brickFileName) {
    return downloadFile(brick, pcPath, brickFileName, TransferProgress{}, nullptr);
}

int32_t uploadFile(BrickHandle brick, const std::string& brickFileName, const std::string& pcPath) {
    return uploadFile(brick, brickFileName, pcPath, TransferProgress{}, nullptr);
}

int32_t downloadFile(BrickHandle brick, const std::string& pcPath, const std::string& brickFileName,
                     const TransferProgress& progress) {
    return downloadFile(brick, pcPath, brickFileName, progress, nullptr);
}

int32_t uploadFile(BrickHandle brick, const std::string& brickFileName, const std::string& pcPath,
                   const TransferProgress& progress) {
    return uploadFile(brick, brickFileName, pcPath, progress, nullptr);
}

int32_t downloadFile(BrickHandle brick, const std::string& pcPath, const std::string& brickFileName,
                     const TransferProgress& progress, FailureReason* reason,
                     const TransferCancelled& cancelled) {
    Outcome outcome(reason);
    const std::optional<linkdetail::PcSourceFile> source = linkdetail::PcSourceFile::open(pcPath);
    if (!source) return outcome.fail(FailureCause::PcFileUnreadable);
    const int64_t sizeBytes = source->sizeBytes();
    if (brickFileName.size() > kBrickFileNameMaxBytes) return outcome.fail(FailureCause::NameTooLong);
    if (linkdetail::holdsZeroByte(brickFileName)) return outcome.fail(FailureCause::NameNotHeld);
    if (sizeBytes > std::numeric_limits<int32_t>::max()) return outcome.fail(FailureCause::NoRoom);
    // A file that shrank since its size was taken must not reach the brick padded with zeros.
    const std::optional<std::vector<uint8_t>> content = source->readWhole();
    if (!content) return outcome.fail(FailureCause::PcFileUnreadable);

    // The brick's answer to OPEN WRITE tells whether the name is taken and whether there is
    // room: a new file costs no question before it.
    const NewFileWrite written = writeNewFile(brick, brickFileName, *content, progress, cancelled);
    if (!written.failure.failed()) return 1;
    if (written.refusedAtOpen && written.failure.status == NXT_ERR_BRICK_FILE_EXISTS) {
        const FailureReason replaced = replaceFile(brick, brickFileName, *content, progress, cancelled);
        return replaced.failed() ? outcome.fail(replaced) : 1;
    }
    // A brick answers an OPEN WRITE on an exactly full flash with an undefined error.
    if (written.refusedAtOpen && written.failure.status == NXT_ERR_BRICK_UNDEFINED_ERROR &&
        isFullFlash(getFreeFlash(brick))) {
        return outcome.fail(FailureCause::NoRoom);
    }
    if (!written.refusedAtOpen && wasCancelled(cancelled)) settleFreeFlash(brick, brickFileName);
    const std::optional<NewFileWrite> again =
        writeAgainIfTimedOut(brick, brickFileName, *content, written, progress, cancelled);
    if (again && !again->failure.failed()) return 1;
    return outcome.fail(written.failure);
}

namespace {

// An Upload; with `listedBytes` the caller's listing has just given the file's size, and the file
// is opened without a search of its own.
int32_t upload(BrickHandle brick, const std::string& brickFileName, std::optional<uint32_t> listedBytes,
               const std::string& pcPath, const TransferProgress& progress, FailureReason* reason,
               const TransferCancelled& cancelled) {
    Outcome outcome(reason);
    if (!brickNameFitsPcFile(brickFileName) || !linkdetail::isPlainPcFileName(pcPath)) {
        return outcome.fail(FailureCause::PcFileUnwritable);
    }
    const BrickFileHandle file = createBrickFile(brick, brickFileName);
    if (file <= 0) return outcome.fail(file);
    TransferFile transfer(brick, file);
    // Opened first, the file's size is the one its OPEN READ gave: asked once, not again.
    const int32_t opened =
        listedBytes ? openBrickFileForReadListed(file, *listedBytes) : openBrickFileForRead(file);
    if (opened != 1) return outcome.fail(opened);
    const int32_t sizeBytes = getBrickFileSize(file);
    if (sizeBytes < 0) return outcome.fail(sizeBytes);
    std::optional<linkdetail::PcReplacementFile> replacement = linkdetail::PcReplacementFile::create(pcPath);
    if (!replacement) return outcome.fail(FailureCause::PcFileUnwritable);
    std::vector<uint8_t> content(static_cast<size_t>(sizeBytes), 0);
    const int32_t readBytes = readTellingProgress(file, content, progress, cancelled);
    // A short read leaves the temporary file to be removed and the PC file untouched. A CLOSE that
    // fails says the brick's answers cannot be trusted: the reads may have been out of step.
    if (readBytes < 0) return outcome.fail(readBytes);
    if (readBytes != sizeBytes) return outcome.fail(-1);
    if (const int32_t closed = transfer.close(); closed != 1) return outcome.fail(closed);
    return replacement->commit(content) ? 1 : outcome.fail(FailureCause::PcFileUnwritable);
}

}  // namespace

int32_t uploadFile(BrickHandle brick, const std::string& brickFileName, const std::string& pcPath,
                   const TransferProgress& progress, FailureReason* reason,
                   const TransferCancelled& cancelled) {
    return upload(brick, brickFileName, std::nullopt, pcPath, progress, reason, cancelled);
}

int32_t uploadListedFile(BrickHandle brick, const std::string& brickFileName, uint32_t listedSizeBytes,
                         const std::string& pcPath, const TransferProgress& progress, FailureReason* reason,
                         const TransferCancelled& cancelled) {
    return upload(brick, brickFileName, listedSizeBytes, pcPath, progress, reason, cancelled);
}

int32_t settleFreeFlash(BrickHandle brick, const std::string& unusedName) {
    const BrickFileHandle file = createBrickFile(brick, unusedName);
    if (file <= 0) return file < 0 ? file : -1;
    const bool written = openBrickFileForWrite(file, 0) == 1 && closeBrickFile(file) == 1;
    destroyBrickFile(brick, file);
    if (written) deleteBrickFile(brick, unusedName);
    return getFreeFlash(brick);
}

int32_t deleteBrickFile(BrickHandle brick, const std::string& brickFileName) {
    const BrickFileHandle file = createBrickFile(brick, brickFileName);
    if (file <= 0) return file < 0 ? file : -1;
    const int32_t removed = removeBrickFile(brick, file);
    // A failed removal leaves the object behind; it is of no further use to anyone.
    if (removed != 1) destroyBrickFile(brick, file);
    return removed;
}

int32_t deleteBrickFile(BrickHandle brick, const std::string& brickFileName, FailureReason* reason) {
    const int32_t removed = deleteBrickFile(brick, brickFileName);
    if (reason) *reason = removed == 1 ? FailureReason{} : failureReasonOf(removed);
    return removed;
}
