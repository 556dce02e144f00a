// SPDX-License-Identifier: GPL-3.0-or-later
// The passkey dialog shown before Quarvel pairs with a Bluetooth brick that is not paired yet:
// the passkey it would use, the field to type the brick's own instead, and "Merken", which keeps
// the passkey typed in the user's passkey file. When the passkey came from a file the group or
// others may read, the dialog says so and names the file (never the passkey).
#pragma once

#include <optional>
#include <string>

// The passkey to pair with, or nothing when the user cancelled. UI thread.
std::optional<std::string> askForPasskey(const std::string& brickAddress, const std::string& proposedPasskey);

// A connection attempt's passkey question that also notes what the user did, so that the
// attempt can tell a cancel from a failure and a refusal can name the passkey tried.
struct PasskeyAsked {
    // askForPasskey, noting its answer.
    std::optional<std::string> ask(const std::string& brickAddress, const std::string& proposedPasskey);

    bool cancelled = false;
    std::string passkeyTried;  // the proposal until the user answers
};
