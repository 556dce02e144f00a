// SPDX-License-Identifier: GPL-3.0-or-later
// The timeline of the simulated brick's link: packet service and flash pages over USB, byte rate,
// turnaround and the lost replies of extended mode over Bluetooth.
#include "link_timing.h"

#include <algorithm>

#include "system_opcodes.h"

namespace nxtsim {

namespace {

using std::chrono::microseconds;

constexpr size_t kFlashPageBytes = 256;
// The Bluetooth chip's two 128-byte receive buffers: what the brick holds before it stops taking.
constexpr size_t kReceiveBufferBytes = 256;
// A reply of more than one 128-byte buffer goes out in extended mode.
constexpr size_t kLongestOrdinaryReplyFrameBytes = 2 + 128;

}  // namespace

LinkTiming::LinkTiming(const BrickConfig& config)
    : config_(config), usb_(config.attachment == Attachment::Usb) {}

LinkTiming::Clock::duration LinkTiming::lineTime(size_t bytes) const {
    if (usb_ || config_.bluetoothBytesPerSecond == 0) return Clock::duration::zero();
    return microseconds(static_cast<int64_t>(bytes) * 1000000 / config_.bluetoothBytesPerSecond);
}

// Written bytes are programmed a 256-byte page at a time; CLOSE programs the last part page and
// the file table.
void LinkTiming::programFlash(TimePoint from, std::span<const uint8_t> telegram) {
    size_t pages = 0;
    if (isSystemCommand(telegram, kWrite) && telegram.size() > kWriteHeadBytes) {
        pageFillBytes_ += telegram.size() - kWriteHeadBytes;
        pages = pageFillBytes_ / kFlashPageBytes;
        pageFillBytes_ %= kFlashPageBytes;
    } else if (isSystemCommand(telegram, kClose)) {
        pages = (pageFillBytes_ > 0 ? 1 : 0) + 1;
        pageFillBytes_ = 0;
    }
    if (pages == 0 || config_.flashPageMicroseconds == 0) return;
    flashFreeAt_ =
        std::max(from, flashFreeAt_) + microseconds(int64_t{config_.flashPageMicroseconds}) * pages;
}

LinkTiming::Outcome LinkTiming::telegram(TimePoint arrivedAt, std::span<const uint8_t> telegram,
                                         size_t replyFrameBytes) {
    Outcome outcome;
    const TimePoint start = std::max(arrivedAt, inputFreeAt_);
    const TimePoint taken = usb_ ? start + microseconds(int64_t{config_.usbPacketMicroseconds})
                                 : start + lineTime(telegram.size() + 2);
    inputFreeAt_ = taken;
    outcome.replyLost = !usb_ && taken >= longReplyFrom_ && taken < longReplyUntil_;
    programFlash(taken, telegram);
    // The loader answers once the flash it was given to program is done.
    TimePoint ready = std::max(taken, flashFreeAt_) + microseconds(int64_t{config_.latencyMicroseconds});
    if (usb_ || replyFrameBytes == 0) {
        outcome.replyFrom = outcome.replyDue = ready;
        return outcome;
    }
    ready += microseconds(int64_t{config_.bluetoothTurnaroundMicroseconds});
    const TimePoint sendFrom = std::max(ready, outputFreeAt_);
    outcome.replyFrom = sendFrom;
    outcome.replyDue = sendFrom + lineTime(replyFrameBytes);
    if (!outcome.replyLost) outputFreeAt_ = outcome.replyDue;
    if (replyFrameBytes > kLongestOrdinaryReplyFrameBytes && !outcome.replyLost) {
        longReplyFrom_ = taken;
        longReplyUntil_ = outcome.replyDue;
    }
    return outcome;
}

LinkTiming::TimePoint LinkTiming::inputHeldUntil() const {
    // USB: the hardware holds one packet; Bluetooth: the two receive buffers.
    if (usb_) return inputFreeAt_ - microseconds(int64_t{config_.usbPacketMicroseconds});
    return inputFreeAt_ - lineTime(kReceiveBufferBytes);
}

}  // namespace nxtsim
