// SPDX-License-Identifier: GPL-3.0-or-later
// The single steps over one driver file object: each is one driver call, giving its value on
// status 0 and clampStatus(status) otherwise.
#include "detail/link_text.h"
#include "detail/status_rule.h"
#include "link_connection.h"
#include "link_files.h"
#include "nxt_driver.h"

namespace {

using linkdetail::valueOrStatus;

}  // namespace

BrickFileHandle createBrickFile(BrickHandle brick, const std::string& name) {
    // c_str() ends at the first zero byte, so without this test a name such as "ab", zero, "c"
    // would reach the driver as "ab" and name another file.
    if (linkdetail::holdsZeroByte(name)) return -1;
    int32_t status = 0;
    const int32_t file = nFANTOM100_iNXT_createFile(brick, name.c_str(), &status);
    return valueOrStatus(file, status);
}

int32_t openBrickFileForWrite(BrickFileHandle file, uint32_t sizeBytes) {
    int32_t status = 0;
    nFANTOM100_iFile_openForWrite(file, sizeBytes, &status);
    return valueOrStatus(1, status);
}

int32_t openBrickFileForWriteAnswered(BrickFileHandle file, uint32_t sizeBytes) {
    int32_t status = 0;
    nFANTOM100_iFile_openForWriteAnswered(file, sizeBytes, &status);
    return valueOrStatus(1, status);
}

int32_t writeBrickFile(BrickFileHandle file, const uint8_t* buffer, uint32_t count) {
    // The driver must not be handed a null buffer for an empty transfer.
    const uint8_t noByte = 0;
    int32_t status = 0;
    const uint32_t written = nFANTOM100_iFile_write(file, count == 0 ? &noByte : buffer, count, &status);
    return valueOrStatus(static_cast<int32_t>(written), status);
}

int32_t closeBrickFile(BrickFileHandle file) {
    int32_t status = 0;
    nFANTOM100_iFile_close(file, &status);
    return valueOrStatus(1, status);
}

int32_t getBrickFileSize(BrickFileHandle file) {
    int32_t status = 0;
    const uint32_t sizeBytes = nFANTOM100_iFile_getSize(file, &status);
    return valueOrStatus(static_cast<int32_t>(sizeBytes), status);
}

int32_t openBrickFileForRead(BrickFileHandle file) {
    int32_t status = 0;
    nFANTOM100_iFile_openForRead(file, &status);
    return valueOrStatus(1, status);
}

int32_t openBrickFileForReadListed(BrickFileHandle file, uint32_t listedSizeBytes) {
    int32_t status = 0;
    nFANTOM100_iFile_openForReadListed(file, listedSizeBytes, &status);
    return valueOrStatus(1, status);
}

int32_t readBrickFile(BrickFileHandle file, uint8_t* buffer, uint32_t count) {
    // Writable here, unlike in writeBrickFile, because the read takes a buffer it may fill. It
    // stands in only when count is 0, so a caller may then pass null.
    uint8_t noByte = 0;
    int32_t status = 0;
    const uint32_t bytesRead = nFANTOM100_iFile_read(file, count == 0 ? &noByte : buffer, count, &status);
    return valueOrStatus(static_cast<int32_t>(bytesRead), status);
}

int32_t readBrickFile(BrickFileHandle file, uint8_t* buffer, uint32_t count,
                      const std::function<bool(uint32_t arrivedBytes)>& arrived) {
    // Calling an empty std::function throws, so a caller without a callback gets the plain read
    // instead.
    if (!arrived) return readBrickFile(file, buffer, count);
    uint8_t noByte = 0;
    int32_t status = 0;
    // The lambda captures nothing, which lets it convert to the driver's plain function pointer;
    // the std::function travels through `context` instead. The sense is turned round on the way:
    // true from `arrived` (go on) becomes 0, and false (stop) becomes 1.
    const NxtReadProgress tell = [](void* context, uint32_t arrivedBytes) -> int {
        return (*static_cast<const std::function<bool(uint32_t)>*>(context))(arrivedBytes) ? 0 : 1;
    };
    // The cast only fits the pointer into a void*; the lambda turns it back into a pointer to
    // const before use. `arrived` belongs to the caller and has to stay alive until the driver
    // call below returns.
    void* context = const_cast<std::function<bool(uint32_t)>*>(&arrived);
    const uint32_t bytesRead =
        nFANTOM100_iFile_readWithProgress(file, count == 0 ? &noByte : buffer, count, tell, context, &status);
    return valueOrStatus(static_cast<int32_t>(bytesRead), status);
}

int32_t removeBrickFile(BrickHandle brick, BrickFileHandle file) {
    int32_t status = 0;
    nFANTOM100_iFile_remove(file, &status);
    // When the removal fails the object is not destroyed: `file` stays with the caller, who still
    // has to pass it to destroyBrickFile.
    if (status != 0) return clampStatus(status);
    return destroyBrickFile(brick, file);
}

int32_t destroyBrickFile(BrickHandle brick, BrickFileHandle file) {
    int32_t status = 0;
    nFANTOM100_iNXT_destroyFile(brick, file, &status);
    return valueOrStatus(1, status);
}
