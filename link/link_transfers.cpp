// The whole-file operations: Download (PC to brick), Upload (brick to PC) and deleting a brick
// file. A transfer holds the whole file in one buffer and moves it with one driver call: an
// Upload also when its progress is to be told (the driver tells it from within the read), a
// Download then in steps of a few kilobytes (its WRITEs go without replies, so the steps add no
// telegram).
//
// Both copies change the destination only once the copy is known to be whole: a Download reads
// the PC file completely and checks name and room before it deletes the old brick file; an
// Upload replaces the PC file (see PcReplacementFile) only after a whole brick read that the
// brick's CLOSE confirmed.
#include <algorithm>
#include <limits>
#include <optional>

#include "detail/link_text.h"
#include "detail/pc_files.h"
#include "link_connection.h"
#include "link_failure.h"
#include "link_files.h"
#include "link_info.h"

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

// The size of the brick file of that name, 0 when there is none.
int64_t existingBrickFileSize(BrickHandle brick, const std::string& brickFileName) {
    const BrickFileHandle probe = createBrickFile(brick, brickFileName);
    if (probe <= 0) return 0;
    const int32_t sizeBytes = getBrickFileSize(probe);
    destroyBrickFile(brick, probe);
    return sizeBytes > 0 ? sizeBytes : 0;
}

// Whether the brick can take `sizeBytes` once the old file of that name is gone: no failure, no
// room, or why the free flash could not be read. The brick's own sector rounding still refuses a
// file that does not fit after all, but by then only at its creation, which is no worse than a
// full brick.
FailureReason roomFor(BrickHandle brick, const std::string& brickFileName, int64_t sizeBytes) {
    const int32_t freeFlashBytes = getFreeFlash(brick);
    if (freeFlashBytes < 0) return failureReasonOf(freeFlashBytes);
    const int64_t oldBytes = existingBrickFileSize(brick, brickFileName);
    // On a full flash even an empty file finds no sector, unless an old one gives its own back.
    if (isFullFlash(freeFlashBytes) && oldBytes == 0) return failureReasonOf(FailureCause::NoRoom);
    if (sizeBytes <= int64_t{freeFlashBytes} + oldBytes) return {};
    return failureReasonOf(FailureCause::NoRoom);
}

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
    if (const FailureReason room = roomFor(brick, brickFileName, sizeBytes); room.failed()) {
        return outcome.fail(room);
    }
    // A file that shrank since its size was taken must not reach the brick padded with zeros.
    const std::optional<std::vector<uint8_t>> content = source->readWhole();
    if (!content) return outcome.fail(FailureCause::PcFileUnreadable);

    // A missing old file is no failure; one that stays (a busy file) makes the brick refuse the
    // new one as existing, and is the better reason to give.
    const int32_t deleted = deleteBrickFile(brick, brickFileName);
    const FailureReason oldFileStays =
        deleted == 1 || failureReasonOf(deleted).cause == FailureCause::NoSuchFile ? FailureReason{}
                                                                                   : failureReasonOf(deleted);
    const BrickFileHandle file = createBrickFile(brick, brickFileName);
    if (file <= 0) return outcome.fail(file);
    TransferFile transfer(brick, file);
    const auto size32 = static_cast<uint32_t>(sizeBytes);
    if (const int32_t opened = openBrickFileForWrite(file, size32); opened != 1) {
        return oldFileStays.failed() ? outcome.fail(oldFileStays) : outcome.fail(opened);
    }
    const int32_t writtenBytes =
        moveInSteps(size32, progress, cancelled, [&](uint32_t offset, uint32_t count) {
            return writeBrickFile(file, content->data() + offset, count);
        });
    // The brick keeps a written file only once it is closed (it holds the last bytes until
    // then), so a close that fails leaves no whole file there, however many bytes went out.
    const int32_t closed = transfer.close();
    if (writtenBytes >= 0 && writtenBytes < sizeBytes && cancelled && cancelled()) {
        settleFreeFlash(brick, brickFileName);
        return outcome.fail(-1);
    }
    if (writtenBytes < 0) return outcome.fail(writtenBytes);
    if (closed != 1) return outcome.fail(closed);
    if (writtenBytes != sizeBytes) return outcome.fail(-1);
    return 1;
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
