// SPDX-License-Identifier: GPL-3.0-or-later
// The line a failed connection's box adds under "Konnte keine Verbindung herstellen.": the cause
// as the link knows it, and what the user can do about it, for the way the brick was to be
// reached. German, Windows-1252.
#pragma once

#include <string>

#include "link/brick_link.h"

// Empty when there is nothing more to say than the box's first line. A refused passkey is named:
// passkeyTried, or the Bluetooth passkey when that is empty.
std::string connectFailureLine(ConnectFailure failure, PortSelector selector,
                               const std::string& passkeyTried = {});
