// SPDX-License-Identifier: GPL-3.0-or-later
// How long the simulated brick's link and processor take for each telegram, so that transfers
// over the simulated brick last about as long as over a real one: over USB one 64-byte packet
// per scheduler round and the flash programming of each 256-byte page; over Bluetooth the chip's
// turnaround and the serial line's byte rate in both directions, with the brick reading its
// input no faster than that rate (a streaming sender is held back, never dropped). Everything
// is zero by default: then a reply goes out as soon as its telegram is read, plus the latency.
//
// The model keeps its own timeline (when the brick is free to take the next packet, when the
// flash is done, when the outgoing line is free) and gives each telegram the time its reply is
// due; the brick's state changes at once, only replies wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "sim_brick.h"

namespace nxtsim {

class LinkTiming {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    explicit LinkTiming(const BrickConfig& config);

    struct Outcome {
        TimePoint replyFrom;     // when the reply starts going out
        TimePoint replyDue;      // when the reply has gone out whole
        bool replyLost = false;  // carried out while a long reply was going out
    };
    // One telegram (as the brick parses it: a USB packet, or a Bluetooth frame's body) read at
    // arrivedAt, whose reply frame (length prefix included) has replyFrameBytes, 0 for none.
    Outcome telegram(TimePoint arrivedAt, std::span<const uint8_t> telegram, size_t replyFrameBytes);
    // Until when the brick takes no more input: its receive buffers are full.
    TimePoint inputHeldUntil() const;

private:
    Clock::duration lineTime(size_t bytes) const;
    void programFlash(TimePoint from, std::span<const uint8_t> telegram);

    const BrickConfig config_;
    const bool usb_;
    TimePoint inputFreeAt_{};   // the last telegram fully taken
    TimePoint flashFreeAt_{};   // the last page programmed
    TimePoint outputFreeAt_{};  // the last reply gone out
    TimePoint longReplyFrom_{}, longReplyUntil_{};
    size_t pageFillBytes_ = 0;  // written bytes not yet programmed
};

}  // namespace nxtsim
