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
    // Notes what an answered telegram took or gave back (a reply whose head matched it).
    void noteExchange(std::span<const uint8_t> telegram, std::span<const uint8_t> reply);
    // The telegrams that give back every handle still noted (CLOSE, CLOSE MODULE HANDLE).
    std::vector<std::vector<uint8_t>> releaseTelegrams() const;

private:
    mutable std::mutex mutex_;
    std::set<uint8_t> fileHandles_;  // files and file searches
    std::optional<uint8_t> moduleSearch_;
};

}  // namespace nxtdriver
