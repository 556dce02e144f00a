// SPDX-License-Identifier: GPL-3.0-or-later
// File and module searches over the driver's iterators. Module iterators are advanced and
// destroyed through the file-iterator operations, which the driver accepts for both kinds.
#include "link_searches.h"

#include "detail/link_text.h"
#include "detail/status_rule.h"
#include "link_connection.h"
#include "nxt_driver.h"

namespace {

using linkdetail::valueOrStatus;

// The iterator moves in place, so success hands back the same handle. Every other status becomes
// 0, a warning too; a caller that must tell the end from a broken listing needs advanceUntil's
// answer.
int32_t advanceSearch(int32_t search) {
    int32_t status = 0;
    nFANTOM100_iFileIterator_advance(search, &status);
    return status == 0 ? search : 0;
}

// `endStatus` is the one code that counts as a normal end, since files and modules run out with
// different codes. With the file code passed in, file-not-found gives 0, while module-not-found
// would come back as a failure.
int32_t advanceUntil(int32_t search, int32_t endStatus) {
    int32_t status = 0;
    nFANTOM100_iFileIterator_advance(search, &status);
    if (status == 0) return 1;
    return status == endStatus ? 0 : clampStatus(status);
}

// Hands back the raw status, so 0 means destroyed, unlike releaseModule, where 1 does.
int32_t destroySearch(BrickHandle brick, int32_t search) {
    int32_t status = 0;
    nFANTOM100_iNXT_destroyFileIterator(brick, search, &status);
    return status;
}

}  // namespace

FileSearchHandle createFileSearch(BrickHandle brick, const std::string& pattern) {
    // c_str() ends at the first zero byte, so a pattern holding one would reach the driver cut
    // short and could match other names.
    if (linkdetail::holdsZeroByte(pattern)) return -1;
    int32_t status = 0;
    const int32_t search = nFANTOM100_iNXT_createFileIterator(brick, pattern.c_str(), &status);
    return valueOrStatus(search, status);
}

std::string getFileName(FileSearchHandle search) {
    linkdetail::NameBuffer name = {};
    int32_t status = 0;
    nFANTOM100_iFileIterator_getName(search, name, &status);
    // A failure comes back as text in place of the name, so the string's type does not tell the
    // two apart.
    return status == 0 ? linkdetail::textFromNameBuffer(name) : linkdetail::statusText(status);
}

FileSearchHandle nextFile(FileSearchHandle search) { return advanceSearch(search); }

int32_t advanceFileSearch(FileSearchHandle search) {
    return advanceUntil(search, NXT_ERR_BRICK_FILE_NOT_FOUND);
}

int32_t advanceModuleSearch(ModuleSearchHandle search) {
    return advanceUntil(search, NXT_ERR_BRICK_MODULE_NOT_FOUND);
}

// Both codes are accepted whichever kind of search was created, so one check serves
// createFileSearch and createModuleSearch.
bool searchFoundNothing(LinkStatus createResult) {
    return createResult == NXT_ERR_BRICK_FILE_NOT_FOUND || createResult == NXT_ERR_BRICK_MODULE_NOT_FOUND;
}

int32_t closeFileSearch(BrickHandle brick, FileSearchHandle search) { return destroySearch(brick, search); }

ModuleSearchHandle createModuleSearch(BrickHandle brick, const std::string& pattern) {
    if (linkdetail::holdsZeroByte(pattern)) return -1;
    int32_t status = 0;
    const int32_t search = nFANTOM100_iNXT_createModuleIterator(brick, pattern.c_str(), &status);
    return valueOrStatus(search, status);
}

// The module handle is given back on its own with releaseModule, apart from closing the search;
// readBrickScreen releases the module first and then closes the search.
ModuleHandle getModule(ModuleSearchHandle search) {
    int32_t status = 0;
    const int32_t module = nFANTOM100_iModuleIterator_getModule(search, &status);
    return valueOrStatus(module, status);
}

std::string getModuleName(ModuleSearchHandle search) {
    linkdetail::NameBuffer name = {};
    int32_t status = 0;
    nFANTOM100_iModuleIterator_getName(search, name, &status);
    return status == 0 ? linkdetail::textFromNameBuffer(name) : linkdetail::statusText(status);
}

int32_t getModuleSize(ModuleHandle module) {
    int32_t status = 0;
    const uint32_t sizeBytes = nFANTOM100_iModule_getModuleSize(module, &status);
    return valueOrStatus(static_cast<int32_t>(sizeBytes), status);
}

int32_t getModuleId(ModuleHandle module) {
    int32_t status = 0;
    const uint32_t moduleId = nFANTOM100_iModule_getModuleID(module, &status);
    return valueOrStatus(static_cast<int32_t>(moduleId), status);
}

int32_t releaseModule(BrickHandle brick, ModuleHandle module) {
    int32_t status = 0;
    nFANTOM100_iNXT_destroyModule(brick, module, &status);
    return valueOrStatus(1, status);
}

ModuleSearchHandle nextModule(ModuleSearchHandle search) { return advanceSearch(search); }

int32_t closeModuleSearch(BrickHandle brick, ModuleSearchHandle search) {
    return destroySearch(brick, search);
}
