// The brick handles a brick has given out over the connections to it and that were not given back
// (files open, file searches, the one module search), learnt from the telegrams and replies
// themselves. A connection lost in the middle of a transfer leaves them taken on the brick, which
// has only 16 handles and 4 write buffers; the next connection to that brick gives them back
// before anything else.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace nxtdriver {

class OpenBrickHandles {
public:
    // Notes a telegram that has gone out to the brick, answered or not: a CLOSE or CLOSE MODULE
    // HANDLE gives its handle up here, so that each is sent once and never repeated at every open.
    // A brick that took it has freed the handle; a brick whose reply never came is gone, and once
    // back it may have restarted and handed the number to someone else, so a second try would
    // risk closing another's file for the gain of one handle.
    void noteSent(std::span<const uint8_t> telegram);
    // Notes what an answered telegram took (a reply whose head matched it).
    void noteExchange(std::span<const uint8_t> telegram, std::span<const uint8_t> reply);
    bool empty() const;
    // The telegrams that give back every handle still noted (CLOSE, CLOSE MODULE HANDLE).
    std::vector<std::vector<uint8_t>> releaseTelegrams() const;

private:
    mutable std::mutex mutex_;
    std::set<uint8_t> fileHandles_;  // files and file searches
    std::optional<uint8_t> moduleSearch_;
};

}  // namespace nxtdriver
