// Bricks by resource name, for callers that choose a brick themselves rather than take the first
// of an attachment: the resource names one search lists, opening the brick of one such name
// (pairing first over Bluetooth, as connectBrick does), and what an operation's failure was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link_types.h"

// Every brick one search finds, in the driver's order; Bluetooth bricks only with the flag,
// searched for at most bluetoothSearchMs. Empty when none is found.
std::vector<std::string> listBrickResources(bool includeBluetooth, int32_t bluetoothSearchMs);

// Opens the brick of that resource name. A Bluetooth brick is paired with the Bluetooth passkey
// first, then found again among the paired ones. The brick handle (> 0), or a negative LinkStatus
// that connectFailureOf (and, coarser, failureReasonOf) sorts: the pairing's own failure, the
// opening's, or the driver's "no brick found" when the name is no longer listed.
BrickHandle connectResource(const std::string& resourceName);

// What a failed link operation ran into, for callers that tell failures apart.
enum class LinkFailure {
    LinkLost,      // the brick stopped answering, or the connection broke
    FileNotFound,  // no brick file of that name
    NoRoom,        // the brick's flash or file table is full
    Busy,          // the file is in use, every handle is taken, or the brick is busy renaming
    Refused,       // the brick refused the name or the request
    Other,
};
LinkFailure classifyLinkStatus(LinkStatus status);
