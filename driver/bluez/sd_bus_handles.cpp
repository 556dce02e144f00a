// SPDX-License-Identifier: GPL-3.0-or-later
// The sd-bus helpers of sd_bus_handles.h: opening our own system-bus connection, deadlines, and
// the bounded synchronous method call.
#include "sd_bus_handles.h"

#include <algorithm>
#include <cerrno>

namespace nxtdriver::bluez {

uint64_t Deadline::remainingUs(uint64_t minimumUs) const {
    // The count is signed and goes negative once the deadline has passed; cast without the check
    // below, it would become an enormous timeout. With 200 us left and a minimum of 1000 the
    // result is 1000. The minimum matters because sd_bus_call reads 0 as its default timeout, not
    // as no wait.
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(at_ - SteadyClock::now());
    return std::max<uint64_t>(minimumUs, left.count() > 0 ? static_cast<uint64_t>(left.count()) : 0);
}

BusPtr openSystemBus() {
    sd_bus* bus = nullptr;
    // sd_bus_open_system honours DBUS_SYSTEM_BUS_ADDRESS, which is how tests reach a mock.
    if (sd_bus_open_system(&bus) < 0) return nullptr;
    return BusPtr(bus);
}

// Gives local failures D-Bus names, so they pass through the same table as BlueZ's own errors:
// -ETIMEDOUT becomes NoReply, which statusFromBluezError maps to NXT_ERR_BT_AUTH_TIMEOUT.
std::string errorNameFromErrno(int negativeErrno) {
    switch (-negativeErrno) {
        case ETIMEDOUT:
            return SD_BUS_ERROR_NO_REPLY;
        case ENOMEM:
            return SD_BUS_ERROR_NO_MEMORY;
        case ECONNRESET:
        case ENOTCONN:
        case ECHILD:
            return SD_BUS_ERROR_DISCONNECTED;
        default:
            return SD_BUS_ERROR_FAILED;
    }
}

CallResult callMethod(sd_bus* bus, const char* destination, const char* path, const char* interface,
                      const char* member, uint64_t timeoutUs,
                      const std::function<int(sd_bus_message*)>& appendArgs) {
    CallResult result;
    sd_bus_message* raw = nullptr;
    int r = sd_bus_message_new_method_call(bus, &raw, destination, path, interface, member);
    if (r < 0) {
        result.errorName = errorNameFromErrno(r);
        return result;
    }
    // Owned from here on, so the early return after a failed appendArgs releases the message too.
    MessagePtr call(raw);
    if (appendArgs) {
        r = appendArgs(call.get());
        if (r < 0) {
            result.errorName = errorNameFromErrno(r);
            return result;
        }
    }
    ScopedBusError error;
    sd_bus_message* reply = nullptr;
    r = sd_bus_call(bus, call.get(), timeoutUs, error.get(), &reply);
    if (r < 0) {
        // A name set in the error is more exact than the errno, which serves only when none was
        // set.
        result.errorName = sd_bus_error_is_set(error.get()) ? error.name() : errorNameFromErrno(r);
        return result;
    }
    result.reply.reset(reply);
    return result;
}

}  // namespace nxtdriver::bluez
