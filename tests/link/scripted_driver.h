// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted stand-in for the NXT driver, linked into the link's unit tests in place of
// nxtdriver. It records every call with its arguments and answers each from a queue of scripted
// replies, or from a default that behaves like a healthy brick. A handle of 0 or less gets
// NXT_ERR_INVALID_HANDLE unless a reply was queued, as the real driver answers it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace scripted {

struct DriverCall {
    std::string operation;           // the driver operation's name without "nFANTOM100_"
    std::vector<int64_t> numbers;    // handles, flags, sizes and counts, in argument order
    std::vector<std::string> texts;  // text arguments, in argument order
    std::vector<uint8_t> bytes;      // command bytes, or the bytes handed to a file write
};

struct Reply {
    int32_t status = 0;
    std::optional<int64_t> value;     // the returned handle or number; empty: the default
    std::optional<std::string> text;  // the name written into the caller's buffer
    std::vector<uint8_t> bytes;       // a direct-command reply, read data, or four version bytes
};

// Handles the defaults give out.
constexpr int32_t kBrickSearch = 7;
constexpr int32_t kFirstOpenedBrick = 100;  // + the position of the brick in `bricks`
constexpr int32_t kFile = 11;
constexpr int32_t kFileSearch = 21;
constexpr int32_t kModuleSearch = 31;
constexpr int32_t kModule = 41;

struct Driver {
    // Resource names the brick search walks, in the driver's order.
    std::vector<std::string> bricks;
    size_t brickCursor = 0;
    std::map<std::string, std::deque<Reply>> queued;
    std::vector<DriverCall> calls;
    // Runs at the start of every driver call, given the operation's name.
    std::function<void(const std::string&)> beforeCall;

    void queue(const std::string& operation, Reply reply) { queued[operation].push_back(std::move(reply)); }
    // The names of the operations called so far, in order.
    std::vector<std::string> operations() const;
    // The calls of one operation, in order.
    std::vector<DriverCall> callsOf(const std::string& operation) const;
};

// Resets the driver to its defaults: no bricks, no queued replies, no calls.
Driver& reset();
Driver& driver();

}  // namespace scripted
