// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated brick at the far end of a socketpair, standing in for an RFCOMM link: a thread
// reads each frame (2-byte little-endian length, then the telegram), lets nxtsim::Brick answer
// and writes the reply framed the same way. Its link faults are those of a real radio link:
// replies split into pieces, a peer that hangs up, one that hangs up with our bytes unread, and
// one that stops answering.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "sim_brick.h"

namespace bluetooth_test {

enum class LinkBehaviour {
    Answer,            // every telegram answered in one write
    SplitReplies,      // each reply written in three pieces, a moment apart
    HangUpAfterFirst,  // the first telegram is answered, then the brick closes its end
    HangUpAtOnce,      // closes its end before any telegram arrives
    ResetWithUnread,   // reads part of the first frame, then closes with the rest unread
    Silent,            // reads every telegram and never answers
};

class SocketpairBrick {
public:
    SocketpairBrick(nxtsim::Brick& brick, LinkBehaviour behaviour);
    ~SocketpairBrick();  // ends the thread and closes the brick's end
    SocketpairBrick(const SocketpairBrick&) = delete;
    SocketpairBrick& operator=(const SocketpairBrick&) = delete;

    // The driver's end, handed out once through the connector seam; -1 when the pair failed.
    int takeDriverEnd();
    uint32_t framesAnswered() const { return framesAnswered_.load(); }

private:
    void serve();
    bool readFully(uint8_t* data, size_t count);
    bool writeFully(const uint8_t* data, size_t count);

    nxtsim::Brick& brick_;
    LinkBehaviour behaviour_;
    int brickEnd_ = -1;
    int driverEnd_ = -1;
    int stopPipe_[2] = {-1, -1};  // written by the destructor to wake the thread
    std::atomic<uint32_t> framesAnswered_{0};
    std::thread thread_;
};

}  // namespace bluetooth_test
