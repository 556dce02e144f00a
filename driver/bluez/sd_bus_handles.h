// SPDX-License-Identifier: GPL-3.0-or-later
// Owning handles over the sd-bus objects the BlueZ code uses (connection, message, slot, error),
// a deadline on the steady clock, and the one synchronous method call everything else goes
// through. A call always carries its own timeout, so no BlueZ request can outlast its caller's
// budget; a failed call reports the D-Bus error name, which the status table then maps.
#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace nxtdriver::bluez {

struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
struct SlotUnref {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};

using BusPtr = std::unique_ptr<sd_bus, BusCloser>;
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;
using SlotPtr = std::unique_ptr<sd_bus_slot, SlotUnref>;

// Frees the error's strings when it goes out of scope.
class ScopedBusError {
public:
    ScopedBusError() = default;
    ~ScopedBusError() { sd_bus_error_free(&error_); }
    ScopedBusError(const ScopedBusError&) = delete;
    ScopedBusError& operator=(const ScopedBusError&) = delete;
    sd_bus_error* get() { return &error_; }
    std::string name() const { return error_.name ? error_.name : ""; }

private:
    sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

using SteadyClock = std::chrono::steady_clock;

class Deadline {
public:
    explicit Deadline(SteadyClock::time_point at) : at_(at) {}
    static Deadline in(std::chrono::milliseconds fromNow) { return Deadline(SteadyClock::now() + fromNow); }
    bool passed() const { return SteadyClock::now() >= at_; }
    // Time left in microseconds, the unit sd-bus takes; at least minimumUs so that a late call
    // still gets a chance to be answered from what is already queued.
    uint64_t remainingUs(uint64_t minimumUs = 1) const;
    SteadyClock::time_point at() const { return at_; }
    Deadline earlier(std::chrono::milliseconds by) const { return Deadline(at_ - by); }

private:
    SteadyClock::time_point at_;
};

// The system bus, on a connection of our own (never the per-thread default bus, so that pairing
// and a search on different threads never share one). Empty when no bus can be reached.
BusPtr openSystemBus();

struct CallResult {
    MessagePtr reply;       // set on success
    std::string errorName;  // set on failure: the D-Bus error name, or a local one
    bool ok() const { return reply != nullptr; }
};

// Calls destination/path/interface.member and waits at most timeoutUs for the reply. appendArgs,
// when given, adds the arguments to the message and returns a negative errno on failure.
CallResult callMethod(sd_bus* bus, const char* destination, const char* path, const char* interface,
                      const char* member, uint64_t timeoutUs,
                      const std::function<int(sd_bus_message*)>& appendArgs = {});

// Local failures (no memory, connection closed while calling) are named like D-Bus errors so that
// a single table maps every failure.
std::string errorNameFromErrno(int negativeErrno);

}  // namespace nxtdriver::bluez
