// SPDX-License-Identifier: GPL-3.0-or-later
// Which system commands take a brick handle and which give one back.
#include "open_handles.h"

#include "system_commands.h"
#include "telegram.h"

namespace nxtdriver {
namespace {

// The opening commands beyond those the driver sends itself (OPEN WRITE LINEAR, OPEN WRITE DATA,
// OPEN APPEND DATA), so that a handle taken through a direct telegram is known as well.
constexpr uint8_t kOpenWriteLinear = 0x89;
constexpr uint8_t kOpenWriteData = 0x8B;
constexpr uint8_t kOpenAppendData = 0x8C;

bool isSystemCommand(std::span<const uint8_t> telegram) {
    return telegram.size() >= 2 && (telegram[0] & ~kNoReplyFlag) == kSystemCommand;
}

}  // namespace

OpenBrickHandles::OpenBrickHandles(std::string recordName) : record_(std::move(recordName)) {}

void OpenBrickHandles::changed() { record_.store(held_); }

void OpenBrickHandles::forgetFileHandle(uint8_t handle) {
    held_.fileHandles.erase(handle);
    held_.writeHandles.erase(handle);
}

void OpenBrickHandles::noteExchange(std::span<const uint8_t> telegram, std::span<const uint8_t> reply) {
    std::lock_guard lock(mutex_);
    const BrickHandleSet before = held_;
    // Carried out before this telegram, whose reply may already hand one of the numbers out again.
    for (uint8_t handle : closingFileHandles_) forgetFileHandle(handle);
    closingFileHandles_.clear();
    if (closingModuleSearch_) held_.moduleSearch.reset();
    closingModuleSearch_ = false;
    if (!isSystemCommand(telegram)) {
        if (!(held_ == before)) changed();
        return;
    }
    const bool tookHandle = reply.size() >= 4 && reply[2] == 0;
    switch (telegram[1]) {
        case syscmd::kOpenRead:
        case syscmd::kFindFirst:
            if (tookHandle) held_.fileHandles.insert(reply[3]);
            break;
        case syscmd::kOpenWrite:
        case kOpenWriteLinear:
        case kOpenWriteData:
        case kOpenAppendData:
            if (tookHandle) {
                held_.fileHandles.insert(reply[3]);
                held_.writeHandles.insert(reply[3]);
            }
            break;
        case syscmd::kRequestFirstModule:
            if (tookHandle) held_.moduleSearch = reply[3];
            break;
        // Answered, whatever the status: the brick has taken the CLOSE, and a refused one
        // (handle already closed) means the brick no longer holds it for anyone.
        case syscmd::kClose:
            if (telegram.size() >= 3) forgetFileHandle(telegram[2]);
            break;
        case syscmd::kCloseModuleHandle:
            held_.moduleSearch.reset();
            break;
        default:
            break;
    }
    if (!(held_ == before)) changed();
}

void OpenBrickHandles::noteSent(std::span<const uint8_t> telegram) {
    if (!isSystemCommand(telegram) || (telegram[0] & kNoReplyFlag) == 0) return;
    std::lock_guard lock(mutex_);
    if (telegram[1] == syscmd::kClose && telegram.size() >= 3) closingFileHandles_.push_back(telegram[2]);
    if (telegram[1] == syscmd::kCloseModuleHandle) closingModuleSearch_ = true;
}

bool OpenBrickHandles::closingUnconfirmed() const {
    std::lock_guard lock(mutex_);
    return !closingFileHandles_.empty() || closingModuleSearch_;
}

void OpenBrickHandles::noteConnectionGone() {
    std::lock_guard lock(mutex_);
    closingFileHandles_.clear();
    closingModuleSearch_ = false;
}

bool OpenBrickHandles::empty() const {
    std::lock_guard lock(mutex_);
    return held_.empty();
}

void OpenBrickHandles::takeOverRecorded() {
    std::lock_guard lock(mutex_);
    const BrickHandleSet recorded = record_.takeOver();
    held_.fileHandles.insert(recorded.fileHandles.begin(), recorded.fileHandles.end());
    held_.writeHandles.insert(recorded.writeHandles.begin(), recorded.writeHandles.end());
    if (recorded.moduleSearch) held_.moduleSearch = recorded.moduleSearch;
    if (!recorded.empty()) changed();
}

OpenBrickHandles::Release OpenBrickHandles::takeRelease() {
    std::lock_guard lock(mutex_);
    Release release;
    for (uint8_t handle : held_.fileHandles) release.telegrams.push_back(syscmd::encodeClose(handle));
    if (held_.moduleSearch) release.telegrams.push_back(syscmd::encodeCloseModuleHandle(*held_.moduleSearch));
    release.closesWrites = !held_.writeHandles.empty();
    closingFileHandles_.clear();
    closingModuleSearch_ = false;
    if (!held_.empty()) {
        held_ = {};
        changed();
    }
    return release;
}

}  // namespace nxtdriver
