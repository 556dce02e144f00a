// SPDX-License-Identifier: GPL-3.0-or-later
// The driver's side of real Bluetooth bricks, through BlueZ on the system bus: finding NXT
// bricks, pairing with a passkey through our own agent, and opening an RFCOMM stream to channel 1.
// Internal to the driver; the rest of the driver reaches BlueZ only through these functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nxtdriver::bluetooth {

// The longest passkey, for a real brick and a simulated one alike.
constexpr size_t kMaxPasskeyBytes = 16;

struct FoundBrick {
    std::string address;  // "00:16:53:0A:75:7B"
    std::string alias;    // as BlueZ shows it; may be empty
    bool paired = false;
};

// Paired NXT bricks first, then those seen during a discovery that ends within timeoutMs.
// No BlueZ or no adapter gives an empty list at once; a search never fails otherwise.
std::vector<FoundBrick> searchBricks(uint32_t timeoutMs);

// 0 when BlueZ answers on the system bus and has an adapter that is switched on; else
// NXT_ERR_BT_UNAVAILABLE (no bus, or no BlueZ on it), NXT_ERR_BT_NO_ADAPTER or NXT_ERR_BT_ADAPTER_OFF.
int32_t bluetoothState();

// Pairs with the brick at the address, answering its PIN request with the passkey. Returns 0
// when paired (already paired counts), else a negative NXT_ERR_BT_* status. Never logs the passkey.
int32_t pairBrick(const std::string& address, const std::string& passkey);

// Connects an RFCOMM stream socket to channel 1 of the address within timeoutMs. Returns the
// connected file descriptor, or -1 with *status set to a negative NXT_ERR_* value.
int connectRfcomm(const std::string& address, int timeoutMs, int32_t* status);

// Test seam: replaces the connect step of connectRfcomm (an empty function restores it).
using RfcommConnector = std::function<int(const std::string& address, int timeoutMs, int32_t* status)>;
void setRfcommConnector(RfcommConnector connector);

}  // namespace nxtdriver::bluetooth
