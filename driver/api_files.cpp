// SPDX-License-Identifier: GPL-3.0-or-later
// File objects: a brick file by name, opened for reading or writing, moved in the largest chunks
// the link allows, closed, removed, and sized also before it is opened.
//
// Writing streams its WRITEs without replies, as fast as the link takes them, and learns the
// outcome once, after CLOSE, from the brick's listing: a brick keeps a written file only when it
// took every byte. Reading over Bluetooth asks for the rest of the file in long READs (never past
// its end, where the brick's long reply would promise bytes that never come), tells a caller's
// progress from within them as their bytes arrive, and steps down to ordinary replies for good on
// a brick that does not answer them as expected.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <strings.h>

#include "driver_state.h"
#include "nxt_driver.h"
#include "system_commands.h"
#include "telegram.h"

using namespace nxtdriver;

namespace {

// The driver setting NXT_REPLIED_TRANSFERS=1 moves files as drivers long did: every WRITE
// answered, READs of at most 58 bytes on every link. For a brick on which the streamed WRITEs or
// the long READs misbehave (they are rarely used by other tools), and for comparisons.
bool repliedTransfers() {
    const char* value = std::getenv("NXT_REPLIED_TRANSFERS");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

std::shared_ptr<FileObject> lookupFile(int32_t file, StatusSlot& status) {
    return DriverState::instance().get<FileObject>(file, HandleKind::File, status.get());
}

// Whether an answered telegram follows a CLOSE within the same call.
enum class Followed { ByAnAnswer, ByNothing };

// CLOSE of a brick handle the driver holds only for a moment; its reply would change nothing.
// When an answered telegram follows at once, the CLOSE goes without a reply: the brick carries
// telegrams out in order, so that answer shows the handle given back, and a wait is saved.
void releaseBrickHandle(BrickConnection& connection, uint8_t brickHandle, Followed followed) {
    if (followed == Followed::ByAnAnswer) {
        connection.exchange(syscmd::encodeCloseWithoutReply(brickHandle), nullptr);
        return;
    }
    syscmd::HandleReply closed;
    request(connection, syscmd::encodeClose(brickHandle), syscmd::decodeClose, &closed);
}

// The size the brick lists for the name, asked by a search for exactly that name: the one way
// to learn a size that cannot harm the brick. (OPEN READ of an empty file answers "not found"
// but closes the brick's handle 0, whoever holds it, and keeps the empty file open for good.)
// `thenOpened`: the caller sends OPEN READ next for a file listed with a size.
int32_t listedSize(FileObject& file, uint32_t* sizeBytes, bool thenOpened = false) {
    syscmd::FindReply found;
    const int32_t status = request(*file.connection, syscmd::encodeFindFirst(file.name), syscmd::decodeFind,
                                   syscmd::kFindFirst, &found);
    if (status != NXT_OK) return status;  // no match: the brick has already freed the search
    // The reply must name the file asked for, as an exact name can match nothing else.
    const bool named = strcasecmp(found.name.c_str(), file.name.c_str()) == 0;
    const bool opensNext =
        thenOpened && named && found.sizeBytes != 0 && found.sizeBytes <= syscmd::kFlashBytes;
    // A found search stays open.
    releaseBrickHandle(*file.connection, found.handle,
                       opensNext ? Followed::ByAnAnswer : Followed::ByNothing);
    if (!named) return NXT_ERR_BRICK_FILE_NOT_FOUND;
    if (found.sizeBytes > syscmd::kFlashBytes) return NXT_ERR_MALFORMED_REPLY;
    *sizeBytes = found.sizeBytes;
    return NXT_OK;
}

// CLOSE of the open brick handle. The object counts as closed afterwards whatever the reply
// says: a brick that refuses the CLOSE no longer holds that handle for us either. A file being
// written is then looked up: its WRITEs went without replies, so only a listing with its full
// size shows that the brick took all of them.
int32_t closeOpenFile(FileObject& file) {
    if (!file.holdsBrickHandle) {
        file.mode = FileMode::Closed;
        return NXT_OK;
    }
    file.holdsBrickHandle = false;
    const bool writing = file.mode == FileMode::Writing;
    file.mode = FileMode::Closed;
    syscmd::HandleReply closed;
    int32_t status =
        request(*file.connection, syscmd::encodeClose(file.brickHandle), syscmd::decodeClose, &closed);
    if (status != NXT_OK || !writing) return status;
    if (file.positionBytes != file.sizeBytes) return NXT_ERR_FILE_INCOMPLETE;  // the brick drops it
    if (file.replied) return NXT_OK;                                           // every WRITE was confirmed
    uint32_t listedBytes = 0;
    status = listedSize(file, &listedBytes);
    if (status == NXT_ERR_BRICK_FILE_NOT_FOUND || (status == NXT_OK && listedBytes != file.sizeBytes))
        return NXT_ERR_FILE_INCOMPLETE;
    return status;
}

// The longest READ to ask for on this connection: 58 bytes over USB (asking more can crash a
// brick), over Bluetooth as long as the brick answers as expected.
uint16_t readLimit(const BrickConnection& connection) {
    if (connection.linkKind() != LinkKind::Bluetooth || repliedTransfers()) return syscmd::kMaxReadChunkBytes;
    const uint16_t chosen = connection.readLimitBytes();
    return chosen != 0 ? chosen : syscmd::kMaxLongReadBytes;
}

// After a READ of `failedBytes` went wrong: the next smaller size that still fits the link.
void lowerReadLimit(BrickConnection& connection, uint16_t failedBytes) {
    connection.setReadLimitBytes(failedBytes > syscmd::kMaxOrdinaryBluetoothReadBytes
                                     ? syscmd::kMaxOrdinaryBluetoothReadBytes
                                     : syscmd::kMaxReadChunkBytes);
}

bool isBrickStatus(int32_t status) { return status <= NXT_ERR_BRICK_STATUS_BASE; }

// One READ of `chunk` bytes into out. A reply longer than one packet is awaited as a long reply.
// *retryable: it went wrong in a way a smaller READ may not (the brick answered in an unexpected
// shape, or the reply never came whole and the link fell quiet again).
int32_t readOnce(FileObject& file, uint16_t chunk, uint8_t* out, bool* retryable,
                 const ReceiveProgress& arrived = {}) {
    *retryable = false;
    const auto copyData = [&](std::span<const uint8_t> reply) -> int32_t {
        syscmd::ReadReply got;
        const int32_t decoded = syscmd::decodeRead(reply, chunk, &got);
        // A reply for another handle, or of another length than this READ's, answers some other
        // READ (one doubled, or late): its bytes are not the file's at this position.
        if (decoded == NXT_OK &&
            (got.handle != file.brickHandle || reply.size() != syscmd::kReadReplyHeadBytes + size_t{chunk}))
            return NXT_ERR_MALFORMED_REPLY;
        if (decoded == NXT_OK) std::copy(got.data.begin(), got.data.end(), out);
        return decoded;
    };
    const std::vector<uint8_t> telegram = syscmd::encodeRead(file.brickHandle, chunk);
    if (chunk <= syscmd::kMaxReadChunkBytes) return request(*file.connection, telegram, copyData);
    std::vector<uint8_t> reply;
    bool inStep = false;
    // The file's bytes come after the reply's head; a reply longer than asked fails anyway.
    const ReceiveProgress dataArrived = [&](size_t replyBytes) {
        if (arrived && replyBytes > syscmd::kReadReplyHeadBytes)
            arrived(std::min<size_t>(replyBytes - syscmd::kReadReplyHeadBytes, chunk));
    };
    int32_t status = file.connection->exchangeLong(telegram, reply, syscmd::kReadReplyHeadBytes + chunk,
                                                   &inStep, dataArrived);
    if (status == NXT_OK) {
        status = copyData(reply);
        inStep = !isBrickStatus(status);
    }
    *retryable = status != NXT_OK && inStep;
    return status;
}

// Opens the file again and reads up to where the reading stood, with the connection's (lowered)
// READ size: a READ that went wrong has moved the brick's position by an unknown amount.
int32_t reopenAtPosition(FileObject& file) {
    std::vector<uint8_t> scrap(syscmd::kMaxLongReadBytes);
    for (;;) {
        releaseBrickHandle(*file.connection, file.brickHandle, Followed::ByAnAnswer);
        file.holdsBrickHandle = false;
        syscmd::OpenReadReply opened;
        int32_t status =
            request(*file.connection, syscmd::encodeOpenRead(file.name), syscmd::decodeOpenRead, &opened);
        if (status != NXT_OK) return status;
        file.holdsBrickHandle = true;
        file.brickHandle = opened.handle;
        if (opened.sizeBytes != file.sizeBytes) return NXT_ERR_FILE_STATE;  // changed meanwhile
        uint32_t skipped = 0;
        bool lowered = false;
        while (skipped < file.positionBytes && !lowered) {
            const auto chunk = static_cast<uint16_t>(
                std::min(file.positionBytes - skipped, uint32_t{readLimit(*file.connection)}));
            bool retryable = false;
            status = readOnce(file, chunk, scrap.data(), &retryable);
            if (status != NXT_OK && !retryable) return status;
            if (status != NXT_OK) {
                lowerReadLimit(*file.connection, chunk);
                lowered = true;
            }
            skipped += chunk;
        }
        if (!lowered) return NXT_OK;
    }
}

// OPEN READ of a file listed with a size other than 0, giving its handle and data size.
int32_t openListedFile(FileObject& file, syscmd::OpenReadReply* opened) {
    return request(*file.connection, syscmd::encodeOpenRead(file.name), syscmd::decodeOpenRead, opened);
}

// The size a reading would deliver, asked before the file is opened: OPEN READ reports a data
// file's data size, where a listing reports the space allocated for it, and a copy made from
// the listed size of a part-filled data log would come up short. A file listed empty is never
// opened, and one that is not listed (missing, or still being written) cannot be.
int32_t sizeBeforeOpening(FileObject& file, uint32_t* sizeBytes) {
    uint32_t listedBytes = 0;
    int32_t status = listedSize(file, &listedBytes, true);
    if (status != NXT_OK || listedBytes == 0) {
        *sizeBytes = 0;
        return status;
    }
    syscmd::OpenReadReply opened;
    if ((status = openListedFile(file, &opened)) != NXT_OK) return status;
    releaseBrickHandle(*file.connection, opened.handle, Followed::ByNothing);
    if (opened.sizeBytes > syscmd::kFlashBytes) return NXT_ERR_MALFORMED_REPLY;
    *sizeBytes = opened.sizeBytes;
    return NXT_OK;
}

// Opens the file for reading: OPEN READ, once the listing (the caller's, else a FIND FIRST of
// its own) has shown a size other than 0.
void openForReading(int32_t fileHandle, std::optional<uint32_t> knownListedBytes, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto file = lookupFile(fileHandle, status);
    if (!file) return;
    std::lock_guard lock(file->mutex);
    if (file->mode != FileMode::Closed) return (void)status.set(NXT_ERR_FILE_STATE);
    uint32_t listedBytes = knownListedBytes.value_or(0);
    if (!knownListedBytes && status.set(listedSize(*file, &listedBytes, true)) != NXT_OK) return;
    file->positionBytes = 0;
    if (listedBytes == 0) {
        // Opened here without the brick: reading it gives no bytes, as the file holds none.
        file->mode = FileMode::Reading;
        file->holdsBrickHandle = false;
        file->sizeBytes = 0;
        return;
    }
    syscmd::OpenReadReply opened;
    if (status.set(openListedFile(*file, &opened)) != NXT_OK) return;
    if (opened.sizeBytes > syscmd::kFlashBytes) {
        releaseBrickHandle(*file->connection, opened.handle, Followed::ByNothing);
        return (void)status.set(NXT_ERR_MALFORMED_REPLY);
    }
    file->mode = FileMode::Reading;
    file->holdsBrickHandle = true;
    file->brickHandle = opened.handle;
    file->sizeBytes = opened.sizeBytes;
}

}  // namespace

extern "C" {

int32_t nFANTOM100_iNXT_createFile(int32_t nxt, const char* fileName, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto brick = lookupBrick(nxt, status);
    if (!brick) return 0;
    if (!fileName) return status.set(NXT_ERR_INVALID_ARGUMENT), 0;
    if (std::strlen(fileName) > kMaxFileNameBytes) return status.set(NXT_ERR_NAME_TOO_LONG), 0;
    // The brick takes every name as a pattern; with a '*' in it, it could open, replace or
    // delete another file than the one named.
    if (std::strchr(fileName, '*')) return status.set(NXT_ERR_PATTERN_NAME), 0;
    auto file = std::make_shared<FileObject>(brick->connection(), fileName);
    return DriverState::instance().add(HandleKind::File, file, status.get());
}

void nFANTOM100_iNXT_destroyFile(int32_t nxt, int32_t fileHandle, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto brick = lookupBrick(nxt, status);
    if (!brick) return;
    auto file = lookupFile(fileHandle, status);
    if (!file) return;
    if (!brick->owns(file->connection)) return (void)status.set(NXT_ERR_INVALID_ARGUMENT);
    {
        std::lock_guard lock(file->mutex);
        if (file->mode != FileMode::Closed) status.set(closeOpenFile(*file));
    }
    DriverState::instance().remove(fileHandle);
}

void nFANTOM100_iFile_openForRead(int32_t fileHandle, int32_t* statusOut) {
    openForReading(fileHandle, std::nullopt, statusOut);
}

void nFANTOM100_iFile_openForReadListed(int32_t fileHandle, uint32_t listedSizeBytes, int32_t* statusOut) {
    openForReading(fileHandle, listedSizeBytes, statusOut);
}

namespace {

void openForWriting(int32_t fileHandle, uint32_t sizeInBytes, bool answered, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto file = lookupFile(fileHandle, status);
    if (!file) return;
    std::lock_guard lock(file->mutex);
    if (file->mode != FileMode::Closed) return (void)status.set(NXT_ERR_FILE_STATE);
    syscmd::HandleReply opened;
    if (status.set(request(*file->connection, syscmd::encodeOpenWrite(file->name, sizeInBytes),
                           syscmd::decodeOpenWrite, &opened)) != NXT_OK) {
        return;
    }
    file->mode = FileMode::Writing;
    file->replied = answered || repliedTransfers();
    file->holdsBrickHandle = true;
    file->brickHandle = opened.handle;
    file->sizeBytes = sizeInBytes;
    file->positionBytes = 0;
}

}  // namespace

void nFANTOM100_iFile_openForWrite(int32_t fileHandle, uint32_t sizeInBytes, int32_t* statusOut) {
    openForWriting(fileHandle, sizeInBytes, false, statusOut);
}

void nFANTOM100_iFile_openForWriteAnswered(int32_t fileHandle, uint32_t sizeInBytes, int32_t* statusOut) {
    openForWriting(fileHandle, sizeInBytes, true, statusOut);
}

void nFANTOM100_iFile_close(int32_t fileHandle, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto file = lookupFile(fileHandle, status);
    if (!file) return;
    std::lock_guard lock(file->mutex);
    if (file->mode == FileMode::Closed) return (void)status.set(NXT_ERR_FILE_STATE);
    status.set(closeOpenFile(*file));
}

void nFANTOM100_iFile_remove(int32_t fileHandle, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto file = lookupFile(fileHandle, status);
    if (!file) return;
    std::lock_guard lock(file->mutex);
    // The brick refuses to delete a file that is open; its CLOSE result does not matter here.
    if (file->mode != FileMode::Closed) closeOpenFile(*file);
    status.set(request(*file->connection, syscmd::encodeDelete(file->name), syscmd::decodeDelete));
}

uint32_t nFANTOM100_iFile_read(int32_t fileHandle, uint8_t* buffer, uint32_t count, int32_t* statusOut) {
    return nFANTOM100_iFile_readWithProgress(fileHandle, buffer, count, nullptr, nullptr, statusOut);
}

uint32_t nFANTOM100_iFile_readWithProgress(int32_t fileHandle, uint8_t* buffer, uint32_t count,
                                           NxtReadProgress progress, void* context, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto file = lookupFile(fileHandle, status);
    if (!file) return 0;
    if (!buffer && count > 0) return status.set(NXT_ERR_INVALID_ARGUMENT), 0;
    std::lock_guard lock(file->mutex);
    if (file->mode != FileMode::Reading) return status.set(NXT_ERR_FILE_STATE), 0;
    uint32_t moved = 0;
    // The progress is told each new high: a READ read again after a retry tells nothing twice.
    uint32_t told = 0;
    bool stopAsked = false;
    const auto tell = [&](uint32_t arrivedBytes) {
        if (!progress || arrivedBytes <= told) return;
        told = arrivedBytes;
        if (progress(context, arrivedBytes) != 0) stopAsked = true;
    };
    while (moved < count && !stopAsked) {
        // Never ask past the end: the brick would pad the reply and answer "end of file", and a
        // long reply past the end never ends.
        const uint32_t remaining = file->sizeBytes - file->positionBytes;
        if (remaining == 0) {
            status.set(NXT_ERR_BRICK_END_OF_FILE);
            break;
        }
        const auto chunk = static_cast<uint16_t>(
            std::min({count - moved, remaining, uint32_t{readLimit(*file->connection)}}));
        bool retryable = false;
        const int32_t result = readOnce(*file, chunk, buffer + moved, &retryable, [&](size_t arrivedBytes) {
            // Within one long READ: the bytes as they arrive, not yet checked.
            if (arrivedBytes < chunk) tell(moved + static_cast<uint32_t>(arrivedBytes));
        });
        if (result != NXT_OK && retryable) {
            lowerReadLimit(*file->connection, chunk);
            if (status.set(reopenAtPosition(*file)) != NXT_OK) break;
            continue;
        }
        if (status.set(result) != NXT_OK) break;
        moved += chunk;
        file->positionBytes += chunk;
        tell(moved);
    }
    return moved;
}

uint32_t nFANTOM100_iFile_write(int32_t fileHandle, const uint8_t* buffer, uint32_t count,
                                int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto file = lookupFile(fileHandle, status);
    if (!file) return 0;
    if (!buffer && count > 0) return status.set(NXT_ERR_INVALID_ARGUMENT), 0;
    std::lock_guard lock(file->mutex);
    if (file->mode != FileMode::Writing) return status.set(NXT_ERR_FILE_STATE), 0;
    // The brick would refuse bytes past the declared size (and say so only in a reply).
    const uint32_t accepted = std::min(count, file->sizeBytes - file->positionBytes);
    uint32_t moved = 0;
    while (moved < accepted) {
        const auto chunk =
            static_cast<uint16_t>(std::min(accepted - moved, uint32_t{syscmd::kMaxWriteChunkBytes}));
        const std::span<const uint8_t> data(buffer + moved, chunk);
        if (!file->replied) {
            constexpr bool replyWanted = false;
            if (status.set(file->connection->exchange(
                    syscmd::encodeWrite(file->brickHandle, data, replyWanted), nullptr)) != NXT_OK) {
                break;
            }
            moved += chunk;
            file->positionBytes += chunk;
            continue;
        }
        syscmd::WriteReply wrote;
        const int32_t decoded = request(*file->connection, syscmd::encodeWrite(file->brickHandle, data),
                                        syscmd::decodeWrite, &wrote);
        // Also after a refusal (written past the declared size) the brick says how much it took.
        const uint16_t taken = std::min(wrote.countWrittenBytes, chunk);
        moved += taken;
        file->positionBytes += taken;
        if (status.set(decoded) != NXT_OK) break;
        if (wrote.countWrittenBytes != chunk) {
            status.set(NXT_ERR_MALFORMED_REPLY);  // success, yet not all of it written
            break;
        }
    }
    if (*status.get() == NXT_OK && accepted < count) status.set(NXT_ERR_BRICK_EOF_EXPECTED);
    return moved;
}

uint32_t nFANTOM100_iFile_getSize(int32_t fileHandle, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto file = lookupFile(fileHandle, status);
    if (!file) return 0;
    std::lock_guard lock(file->mutex);
    if (file->mode != FileMode::Closed) return file->sizeBytes;
    uint32_t sizeBytes = 0;
    status.set(sizeBeforeOpening(*file, &sizeBytes));
    return sizeBytes;
}

}  // extern "C"
