// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted driver's definitions of the driver operations: each records its call, takes the
// next queued reply for its operation (or its default) and hands it back through the caller's
// outputs exactly as the real driver's interface describes.
#include "scripted_driver.h"

#include <algorithm>
#include <cstring>

#include "nxt_driver.h"

namespace scripted {

namespace {

// The one state shared by the driver functions below and the tests. It is reassigned in place and
// never replaced, so a reference from reset() or driver() stays valid.
Driver theDriver;

// The status and value are already settled between script and default. The reply is kept for its
// text and bytes; it is empty when nothing was queued, which makes the caller use its own
// defaults.
struct Answer {
    int32_t status;
    // Wide enough for a signed handle and for an unsigned 32-bit number; each operation narrows it
    // to its own return type.
    int64_t value;
    Reply reply;
};

// Records the call and decides its answer. `handle` is the call's first handle, if it has one;
// `defaultValue` is what a healthy driver would return.
Answer answer(DriverCall call, std::optional<int64_t> handle, int64_t defaultValue,
              int32_t defaultStatus = 0) {
    // Runs before the queue is looked at, so a hook can queue the very reply this call will take.
    // The call itself is not yet recorded at that point.
    if (theDriver.beforeCall) theDriver.beforeCall(call.operation);
    // Copied first because the call is moved into the record on the next line, while the name is
    // still needed to find the queue.
    const std::string operation = call.operation;
    theDriver.calls.push_back(std::move(call));
    auto& queue = theDriver.queued[operation];
    // A queued reply wins over the handle check below, so a test can make a call with handle 0
    // succeed.
    if (!queue.empty()) {
        Reply reply = queue.front();
        queue.pop_front();
        // A reply without a value gets the default even when its status is a failure: a failed
        // iNXT_createFile still returns handle 11 unless the script says otherwise.
        return {reply.status, reply.value.value_or(defaultValue), reply};
    }
    // Operations without a handle pass nullopt and skip this check; a refused handle gives value
    // 0.
    if (handle && *handle <= 0) return {NXT_ERR_INVALID_HANDLE, 0, {}};
    return {defaultStatus, defaultValue, {}};
}

// The caller's buffer must hold NXT_NAME_BUFFER_SIZE bytes, since all of them are written whatever
// the length of the name.
void writeName(char* buffer, const std::string& name) {
    std::memset(buffer, 0, NXT_NAME_BUFFER_SIZE);
    // Copies by length, so bytes after an embedded zero get through too. Leaving out the last byte
    // of the buffer keeps a longer name cut and still terminated.
    std::memcpy(buffer, name.data(), std::min<size_t>(name.size(), NXT_NAME_BUFFER_SIZE - 1));
}

uint32_t valueFor(const Answer& a) { return static_cast<uint32_t>(a.value); }

}  // namespace

std::vector<std::string> Driver::operations() const {
    std::vector<std::string> names;
    for (const DriverCall& call : calls) names.push_back(call.operation);
    return names;
}

// Returns copies, which stay usable after a later call grows the record or a reset clears it.
std::vector<DriverCall> Driver::callsOf(const std::string& operation) const {
    std::vector<DriverCall> found;
    for (const DriverCall& call : calls) {
        if (call.operation == operation) found.push_back(call);
    }
    return found;
}

Driver& reset() {
    // Also drops the beforeCall hook and puts the brick cursor back to 0. References handed out
    // earlier then see the emptied driver.
    theDriver = Driver{};
    return theDriver;
}

Driver& driver() { return theDriver; }

}  // namespace scripted

using scripted::answer;
using scripted::theDriver;

extern "C" {

const char* nxtStatusName(int32_t) { return "scripted"; }

void sdk_init(void) { answer({"sdk_init", {}, {}, {}}, std::nullopt, 0); }
void sdk_close(void) { answer({"sdk_close", {}, {}, {}}, std::nullopt, 0); }

int32_t nFANTOM100_createNXTIterator(uint8_t searchBluetooth, uint32_t timeoutMs, int32_t* status) {
    // Decided before answer() runs the hook, so bricks added by a hook come too late for this
    // search.
    const bool none = theDriver.bricks.empty();
    theDriver.brickCursor = 0;
    // An empty brick list gives iterator 0 with NXT_ERR_NO_BRICK_FOUND as the default; a queued
    // reply replaces the status and, if it has one, the value.
    const auto a = answer({"createNXTIterator", {searchBluetooth, timeoutMs}, {}, {}}, std::nullopt,
                          none ? 0 : scripted::kBrickSearch, none ? NXT_ERR_NO_BRICK_FOUND : 0);
    *status = a.status;
    return static_cast<int32_t>(a.value);
}

void nFANTOM100_iNXTIterator_getName(int32_t iterator, char* resourceName, int32_t* status) {
    const auto a = answer({"iNXTIterator_getName", {iterator}, {}, {}}, iterator, 0);
    *status = a.status;
    std::string name;
    // The cursor can lie outside the list, when there are no bricks or when a queued success
    // advanced it past the end; the name then stays empty.
    if (theDriver.brickCursor < theDriver.bricks.size()) name = theDriver.bricks[theDriver.brickCursor];
    // Scripted text is written even with a failing status. Without it, success gives the brick
    // under the cursor and failure an empty name.
    scripted::writeName(resourceName, a.reply.text.value_or(a.status == 0 ? name : ""));
}

void nFANTOM100_iNXTIterator_advance(int32_t iterator, int32_t* status) {
    // Adding 1 to the cursor avoids subtracting from a size of 0. With two bricks, cursor 0 gives
    // 1 < 2 and may move on; cursor 1 gives 2 < 2 and reports NXT_ERR_NO_MORE_BRICKS.
    const bool more = theDriver.brickCursor + 1 < theDriver.bricks.size();
    const auto a =
        answer({"iNXTIterator_advance", {iterator}, {}, {}}, iterator, 0, more ? 0 : NXT_ERR_NO_MORE_BRICKS);
    // Only status 0 moves the cursor; after a warning or an error the same brick stays current.
    if (a.status == 0) ++theDriver.brickCursor;
    *status = a.status;
}

int32_t nFANTOM100_iNXTIterator_getNXT(int32_t iterator, int32_t* status) {
    // The handle tells which brick was opened: the first in the list gives 100, the second 101.
    const auto a = answer({"iNXTIterator_getNXT", {iterator}, {}, {}}, iterator,
                          scripted::kFirstOpenedBrick + static_cast<int64_t>(theDriver.brickCursor));
    *status = a.status;
    return static_cast<int32_t>(a.value);
}

uint32_t nFANTOM100_iNXTIterator_getFlags(int32_t iterator, int32_t* status) {
    const auto a = answer({"iNXTIterator_getFlags", {iterator}, {}, {}}, iterator, 0);
    *status = a.status;
    return static_cast<uint32_t>(a.value);
}

void nFANTOM100_destroyNXTIterator(int32_t iterator, int32_t* status) {
    *status = answer({"destroyNXTIterator", {iterator}, {}, {}}, iterator, 0).status;
}

void nFANTOM100_destroyNXT(int32_t nxt, int32_t* status) {
    *status = answer({"destroyNXT", {nxt}, {}, {}}, nxt, 0).status;
}

void nFANTOM100_iNXT_reconnect(int32_t nxt, int32_t* status) {
    *status = answer({"iNXT_reconnect", {nxt}, {}, {}}, nxt, 0).status;
}

void nFANTOM100_checkBluetooth(int32_t* status) {
    *status = answer({"checkBluetooth", {}, {}, {}}, std::nullopt, 0).status;
}

void nFANTOM100_pairBluetooth(const char* resourceName, const char* passkey, char* pairedResourceName,
                              int32_t* status) {
    // Both texts are recorded in argument order, so neither pointer may be null.
    const auto a = answer({"pairBluetooth", {}, {resourceName, passkey}, {}}, std::nullopt, 0);
    // The paired name is an optional output. It repeats the given resource name whatever the
    // status, and a scripted text has no effect on it.
    if (pairedResourceName != nullptr) scripted::writeName(pairedResourceName, resourceName);
    *status = a.status;
}

void nFANTOM100_iNXT_getDeviceInfo(int32_t nxt, char* name, uint8_t* btAddress, uint8_t* signalStrength,
                                   uint32_t* availableFlash, int32_t* status) {
    // The reply's value stands for the free flash, 50000 by default, and its text for the brick's
    // name.
    const auto a = answer({"iNXT_getDeviceInfo", {nxt}, {}, {}}, nxt, 50000);
    scripted::writeName(name, a.reply.text.value_or(a.status == 0 ? "NXT" : ""));
    // The address and signal outputs cannot be scripted; the caller must supply 8 and 4 bytes,
    // which are set to zero.
    std::memset(btAddress, 0, 8);
    std::memset(signalStrength, 0, 4);
    *availableFlash = scripted::valueFor(a);
    *status = a.status;
}

void nFANTOM100_iNXT_getFirmwareVersion(int32_t nxt, uint8_t* protocolMajor, uint8_t* protocolMinor,
                                        uint8_t* firmwareMajor, uint8_t* firmwareMinor, int32_t* status) {
    const auto a = answer({"iNXT_getFirmwareVersion", {nxt}, {}, {}}, nxt, 0);
    std::vector<uint8_t> versions = a.reply.bytes;
    // Fewer than four scripted bytes are replaced as a whole and not filled up, so the four reads
    // below stay in range. The outputs are written on failure too.
    if (versions.size() < 4) versions = {1, 124, 1, 29};
    *protocolMajor = versions[0];
    *protocolMinor = versions[1];
    *firmwareMajor = versions[2];
    *firmwareMinor = versions[3];
    *status = a.status;
}

uint32_t nFANTOM100_iNXT_sendDirectCommand(int32_t nxt, uint8_t requireResponse, const uint8_t* command,
                                           uint32_t commandSize, uint8_t* response, uint32_t responseSize,
                                           int32_t* status) {
    // Copied so that the record outlives the caller's buffer.
    std::vector<uint8_t> commandBytes(command, command + commandSize);
    const auto a = answer(
        {"iNXT_sendDirectCommand", {nxt, requireResponse, commandSize, responseSize}, {}, commandBytes}, nxt,
        0);
    std::vector<uint8_t> reply = a.reply.bytes;
    // The default answer echoes the command's first byte and adds a zero status byte, so 05 00 01
    // 20 is answered with 05 00. An empty command would make at() throw.
    if (reply.empty() && a.status == 0) reply = {commandBytes.at(0), 0x00};
    // A reply longer than the caller's buffer is cut to fit, and the returned count is the number
    // of bytes stored; a scripted value plays no part here.
    const size_t stored = std::min<size_t>(reply.size(), responseSize);
    if (stored > 0) std::memcpy(response, reply.data(), stored);
    *status = a.status;
    return static_cast<uint32_t>(stored);
}

int32_t nFANTOM100_iNXT_createFile(int32_t nxt, const char* fileName, int32_t* status) {
    // The name is recorded as a C string, so it ends at the first zero byte.
    const auto a = answer({"iNXT_createFile", {nxt}, {fileName}, {}}, nxt, scripted::kFile);
    *status = a.status;
    return static_cast<int32_t>(a.value);
}

// Passing the smaller handle lets one check cover both: with brick 100 and file 0, min gives 0 and
// the call is refused.
void nFANTOM100_iNXT_destroyFile(int32_t nxt, int32_t file, int32_t* status) {
    *status = answer({"iNXT_destroyFile", {nxt, file}, {}, {}}, std::min(nxt, file), 0).status;
}

void nFANTOM100_iFile_openForRead(int32_t file, int32_t* status) {
    *status = answer({"iFile_openForRead", {file}, {}, {}}, file, 0).status;
}

void nFANTOM100_iFile_openForWrite(int32_t file, uint32_t sizeInBytes, int32_t* status) {
    *status = answer({"iFile_openForWrite", {file, sizeInBytes}, {}, {}}, file, 0).status;
}

// Has a name of its own in the record, so a reply queued for iFile_openForWrite does not answer
// it.
void nFANTOM100_iFile_openForWriteAnswered(int32_t file, uint32_t sizeInBytes, int32_t* status) {
    *status = answer({"iFile_openForWriteAnswered", {file, sizeInBytes}, {}, {}}, file, 0).status;
}

void nFANTOM100_iFile_close(int32_t file, int32_t* status) {
    *status = answer({"iFile_close", {file}, {}, {}}, file, 0).status;
}

void nFANTOM100_iFile_remove(int32_t file, int32_t* status) {
    *status = answer({"iFile_remove", {file}, {}, {}}, file, 0).status;
}

uint32_t nFANTOM100_iFile_read(int32_t file, uint8_t* buffer, uint32_t count, int32_t* status) {
    // By default a read reports the full count asked for.
    const auto a = answer({"iFile_read", {file, count}, {}, {}}, file, count);
    // Bytes and reported count are scripted apart: three bytes without a value, read with a count
    // of 8, fill three bytes and still return 8. A short read therefore needs its value set too.
    const size_t filled = std::min<size_t>(a.reply.bytes.size(), count);
    if (filled > 0) std::memcpy(buffer, a.reply.bytes.data(), filled);
    *status = a.status;
    return scripted::valueFor(a);
}

void nFANTOM100_iFile_openForReadListed(int32_t file, uint32_t listedSizeBytes, int32_t* status) {
    const auto a = answer({"iFile_openForReadListed", {file, listedSizeBytes}, {}, {}}, file, 0);
    *status = a.status;
}

// Recorded as an iFile_read; the progress is told the bytes read once, as after a single READ.
uint32_t nFANTOM100_iFile_readWithProgress(int32_t file, uint8_t* buffer, uint32_t count,
                                           NxtReadProgress progress, void* context, int32_t* status) {
    const uint32_t bytesRead = nFANTOM100_iFile_read(file, buffer, count, status);
    // Depends on the count alone and not on the status, so a failing reply that carries a number
    // still reports progress.
    if (progress && bytesRead > 0) progress(context, bytesRead);
    return bytesRead;
}

uint32_t nFANTOM100_iFile_write(int32_t file, const uint8_t* buffer, uint32_t count, int32_t* status) {
    // Copies count bytes from the buffer into the record; by default all of them are reported as
    // written.
    const auto a = answer({"iFile_write", {file, count}, {}, {buffer, buffer + count}}, file, count);
    *status = a.status;
    return scripted::valueFor(a);
}

uint32_t nFANTOM100_iFile_getSize(int32_t file, int32_t* status) {
    const auto a = answer({"iFile_getSize", {file}, {}, {}}, file, 10);
    *status = a.status;
    return scripted::valueFor(a);
}

int32_t nFANTOM100_iNXT_createFileIterator(int32_t nxt, const char* pattern, int32_t* status) {
    // The pattern is only recorded and never matched against names.
    const auto a = answer({"iNXT_createFileIterator", {nxt}, {pattern}, {}}, nxt, scripted::kFileSearch);
    *status = a.status;
    return static_cast<int32_t>(a.value);
}

void nFANTOM100_iNXT_destroyFileIterator(int32_t nxt, int32_t iterator, int32_t* status) {
    *status =
        answer({"iNXT_destroyFileIterator", {nxt, iterator}, {}, {}}, std::min(nxt, iterator), 0).status;
}

// Keeps no position and succeeds for any positive handle, so a walk over files or modules ends
// only when a test queues a failure.
void nFANTOM100_iFileIterator_advance(int32_t iterator, int32_t* status) {
    *status = answer({"iFileIterator_advance", {iterator}, {}, {}}, iterator, 0).status;
}

void nFANTOM100_iFileIterator_getName(int32_t iterator, char* name, int32_t* status) {
    const auto a = answer({"iFileIterator_getName", {iterator}, {}, {}}, iterator, 0);
    // Without a scripted text each step of a file search gives the same name.
    scripted::writeName(name, a.reply.text.value_or(a.status == 0 ? "Woops.rso" : ""));
    *status = a.status;
}

uint32_t nFANTOM100_iFileIterator_getSize(int32_t iterator, int32_t* status) {
    const auto a = answer({"iFileIterator_getSize", {iterator}, {}, {}}, iterator, 10);
    *status = a.status;
    return scripted::valueFor(a);
}

int32_t nFANTOM100_iNXT_createModuleIterator(int32_t nxt, const char* pattern, int32_t* status) {
    const auto a = answer({"iNXT_createModuleIterator", {nxt}, {pattern}, {}}, nxt, scripted::kModuleSearch);
    *status = a.status;
    return static_cast<int32_t>(a.value);
}

void nFANTOM100_iModuleIterator_getName(int32_t iterator, char* name, int32_t* status) {
    const auto a = answer({"iModuleIterator_getName", {iterator}, {}, {}}, iterator, 0);
    scripted::writeName(name, a.reply.text.value_or(a.status == 0 ? "Comm.mod" : ""));
    *status = a.status;
}

int32_t nFANTOM100_iModuleIterator_getModule(int32_t iterator, int32_t* status) {
    const auto a = answer({"iModuleIterator_getModule", {iterator}, {}, {}}, iterator, scripted::kModule);
    *status = a.status;
    return static_cast<int32_t>(a.value);
}

// As with files, the smaller of the two handles is checked, so either one being 0 or less is
// refused.
void nFANTOM100_iNXT_destroyModule(int32_t nxt, int32_t module, int32_t* status) {
    *status = answer({"iNXT_destroyModule", {nxt, module}, {}, {}}, std::min(nxt, module), 0).status;
}

uint32_t nFANTOM100_iModule_getModuleSize(int32_t module, int32_t* status) {
    const auto a = answer({"iModule_getModuleSize", {module}, {}, {}}, module, 0);
    *status = a.status;
    return scripted::valueFor(a);
}

uint32_t nFANTOM100_iModule_getModuleID(int32_t module, int32_t* status) {
    const auto a = answer({"iModule_getModuleID", {module}, {}, {}}, module, 0x00050001);
    *status = a.status;
    return scripted::valueFor(a);
}

}  // extern "C"
