// SPDX-License-Identifier: GPL-3.0-or-later
// The brick handles a brick has given out over the connections to it and that were not given back
// (files open, file searches, the one module search), learnt from the telegrams and replies
// themselves. A connection lost in the middle of a transfer leaves them taken on the brick, which
// has only 16 handles and 4 write buffers; the next connection to that brick gives them back
// before anything else. Every change is also written to the brick's record on disk
// (handle_record.h), so that the next process gives back what this one left.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "handle_record.h"

namespace nxtdriver {

class OpenBrickHandles {
public:
    // recordName: the brick's name for its record on disk (handle_record.h); empty keeps the
    // handles in memory only.
    explicit OpenBrickHandles(std::string recordName = {});

    // Notes a telegram that has gone out to the brick. A CLOSE or CLOSE MODULE HANDLE keeps its
    // handle taken until the brick is known to have carried it out: one that wants a reply until
    // that reply has come, one sent without the reply bit until the next reply to any telegram
    // (the brick carries telegrams out in order). A link that drops before leaves it unknown
    // whether the brick freed the handle.
    void noteSent(std::span<const uint8_t> telegram);
    // Notes what an answered telegram took or gave back (a reply whose head matched it), and
    // that every unanswered CLOSE sent before it was carried out.
    void noteExchange(std::span<const uint8_t> telegram, std::span<const uint8_t> reply);
    // Whether a CLOSE went without a reply and no reply has shown it carried out yet.
    bool closingUnconfirmed() const;
    // The connection these were sent on is gone: a CLOSE without a reply that no reply has shown
    // carried out may never have reached the brick, and its handle stays taken.
    void noteConnectionGone();
    bool empty() const;
    // Reads the record on disk for handles that ended processes (or an earlier start of the
    // driver in this one) left taken, and takes them on.
    void takeOverRecorded();
    // The telegrams that give back every handle still noted (CLOSE, CLOSE MODULE HANDLE); the
    // handles are forgotten here, so that each is sent once. A brick that took it has freed the
    // handle; a brick whose reply never came is gone, and once back it may have restarted and
    // handed the number to someone else, so a second try would risk closing another's file for
    // the gain of one handle.
    struct Release {
        std::vector<std::vector<uint8_t>> telegrams;
        bool closesWrites = false;  // a file being written is among them
    };
    Release takeRelease();

private:
    void changed();  // under mutex_: the record on disk follows
    void forgetFileHandle(uint8_t handle);

    mutable std::mutex mutex_;
    BrickHandleSet held_;
    // Given back by CLOSEs without a reply that no later reply has shown carried out yet.
    std::vector<uint8_t> closingFileHandles_;
    bool closingModuleSearch_ = false;
    const HandleRecord record_;
};

}  // namespace nxtdriver
