// SPDX-License-Identifier: GPL-3.0-or-later
// The error tables of bluez_status.h.
#include "bluez_status.h"

#include <cerrno>

#include "../nxt_driver.h"

namespace nxtdriver::bluez {

namespace {

struct ErrorNameStatus {
    std::string_view name;
    int32_t status;
};

constexpr ErrorNameStatus kBluezErrors[] = {
    {"org.bluez.Error.AlreadyExists", NXT_OK},
    {"org.bluez.Error.AuthenticationFailed", NXT_ERR_BT_AUTH_FAILED},
    {"org.bluez.Error.AuthenticationTimeout", NXT_ERR_BT_AUTH_TIMEOUT},
    {"org.bluez.Error.AuthenticationRejected", NXT_ERR_BT_AUTH_REJECTED},
    {"org.bluez.Error.AuthenticationCanceled", NXT_ERR_BT_AUTH_CANCELED},
    {"org.bluez.Error.ConnectionAttemptFailed", NXT_ERR_BT_UNREACHABLE},
    {"org.bluez.Error.InProgress", NXT_ERR_BT_IN_PROGRESS},
    {"org.bluez.Error.Failed", NXT_ERR_BT_FAILED},
    {"org.bluez.Error.NotReady", NXT_ERR_BT_UNAVAILABLE},
    {"org.bluez.Error.DoesNotExist", NXT_ERR_BT_UNKNOWN_DEVICE},
    {"org.freedesktop.DBus.Error.UnknownObject", NXT_ERR_BT_UNKNOWN_DEVICE},
    {"org.freedesktop.DBus.Error.UnknownMethod", NXT_ERR_BT_UNKNOWN_DEVICE},
    // No BlueZ on the bus, or no bus.
    {"org.freedesktop.DBus.Error.ServiceUnknown", NXT_ERR_BT_UNAVAILABLE},
    {"org.freedesktop.DBus.Error.NameHasNoOwner", NXT_ERR_BT_UNAVAILABLE},
    {"org.freedesktop.DBus.Error.NoServer", NXT_ERR_BT_UNAVAILABLE},
    {"org.freedesktop.DBus.Error.Disconnected", NXT_ERR_BT_UNAVAILABLE},
    // Our own timeout on Pair(), or BlueZ left without answering: nobody completed the pairing.
    {"org.freedesktop.DBus.Error.NoReply", NXT_ERR_BT_AUTH_TIMEOUT},
    {"org.freedesktop.DBus.Error.Timeout", NXT_ERR_BT_AUTH_TIMEOUT},
};

}  // namespace

int32_t statusFromBluezError(std::string_view errorName) {
    for (const auto& entry : kBluezErrors)
        if (entry.name == errorName) return entry.status;
    return NXT_ERR_BT_FAILED;
}

int32_t statusFromRfcommErrno(int error) {
    switch (error) {
        case EHOSTDOWN:
            return NXT_ERR_BT_UNREACHABLE;  // brick off or out of range
        case ECONNREFUSED:
            return NXT_ERR_OPEN_FAILED;  // reachable, but channel 1 refused us
        case EHOSTUNREACH:
            return NXT_ERR_BT_UNAVAILABLE;  // no adapter to route through
        case ENETDOWN:
            return NXT_ERR_BT_UNAVAILABLE;  // adapter switched off
        case EAFNOSUPPORT:
        case EPROTONOSUPPORT:
        case ESOCKTNOSUPPORT:
            return NXT_ERR_BT_UNAVAILABLE;  // no Bluetooth in the kernel
        case EACCES:
            return NXT_ERR_BT_AUTH_FAILED;  // link key or PIN refused
        case EBADE:
            return NXT_ERR_BT_NOT_PAIRED;
        case ETIMEDOUT:
            return NXT_ERR_TIMEOUT;
        case ECONNRESET:
        case ECONNABORTED:
            return NXT_ERR_LINK_LOST;
        case EPERM:
            return NXT_ERR_ACCESS_DENIED;
        case EINVAL:
            return NXT_ERR_INVALID_ARGUMENT;
        default:
            return NXT_ERR_OPEN_FAILED;
    }
}

}  // namespace nxtdriver::bluez
