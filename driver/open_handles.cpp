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

}  // namespace

void OpenBrickHandles::noteExchange(std::span<const uint8_t> telegram, std::span<const uint8_t> reply) {
    if (telegram.size() < 2 || (telegram[0] & ~kNoReplyFlag) != kSystemCommand) return;
    const bool tookHandle = reply.size() >= 4 && reply[2] == 0;
    std::lock_guard lock(mutex_);
    switch (telegram[1]) {
        case syscmd::kOpenRead:
        case syscmd::kOpenWrite:
        case syscmd::kFindFirst:
        case kOpenWriteLinear:
        case kOpenWriteData:
        case kOpenAppendData:
            if (tookHandle) fileHandles_.insert(reply[3]);
            break;
        case syscmd::kRequestFirstModule:
            if (tookHandle) moduleSearch_ = reply[3];
            break;
        default:
            break;
    }
}

void OpenBrickHandles::noteSent(std::span<const uint8_t> telegram) {
    if (telegram.size() < 2 || (telegram[0] & ~kNoReplyFlag) != kSystemCommand) return;
    std::lock_guard lock(mutex_);
    if (telegram[1] == syscmd::kClose && telegram.size() >= 3) fileHandles_.erase(telegram[2]);
    if (telegram[1] == syscmd::kCloseModuleHandle) moduleSearch_.reset();
}

bool OpenBrickHandles::empty() const {
    std::lock_guard lock(mutex_);
    return fileHandles_.empty() && !moduleSearch_;
}

std::vector<std::vector<uint8_t>> OpenBrickHandles::releaseTelegrams() const {
    std::lock_guard lock(mutex_);
    std::vector<std::vector<uint8_t>> telegrams;
    for (uint8_t handle : fileHandles_) telegrams.push_back(syscmd::encodeClose(handle));
    if (moduleSearch_) telegrams.push_back(syscmd::encodeCloseModuleHandle(*moduleSearch_));
    return telegrams;
}

}  // namespace nxtdriver
