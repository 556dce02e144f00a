// SPDX-License-Identifier: GPL-3.0-or-later
// The RFCOMM data connection to a brick: the kernel's Bluetooth socket address, written out here
// because Debian ships no Bluetooth kernel headers and BlueZ's library headers are GPL, and the
// bounded, non-blocking connect to channel 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nxtdriver::bluez {

inline constexpr int kAddressFamilyBluetooth = 31;  // AF_BLUETOOTH
inline constexpr int kProtocolRfcomm = 3;           // BTPROTO_RFCOMM
inline constexpr uint8_t kNxtRfcommChannel = 1;     // the brick's serial port profile

// The kernel's struct sockaddr_rc: the address bytes are stored least significant first, the
// reverse of the text "00:16:53:0A:75:7B". The fields lie without gaps; the kernel's struct ends
// in one padding byte, spelt out here so that the size is the kernel's 10 bytes.
struct RfcommSocketAddress {
    uint16_t family;
    uint8_t addressLsbFirst[6];
    uint8_t channel;
    uint8_t padding;
};
static_assert(sizeof(RfcommSocketAddress) == 10);
static_assert(alignof(RfcommSocketAddress) == 2);
static_assert(offsetof(RfcommSocketAddress, family) == 0);
static_assert(offsetof(RfcommSocketAddress, addressLsbFirst) == 2);
static_assert(offsetof(RfcommSocketAddress, channel) == 8);

// "00:16:53:0A:75:7B" -> {00, 16, 53, 0A, 75, 7B}; false when the text is no address.
bool parseBluetoothAddress(std::string_view text, std::array<uint8_t, 6>* msbFirst);

RfcommSocketAddress makeRfcommAddress(const std::array<uint8_t, 6>& msbFirst, uint8_t channel);

// Connects a stream socket to the channel within timeoutMs. Returns the connected, non-blocking,
// close-on-exec descriptor (the stream transport waits with poll and its own reply timeout), or -1 with *status a negative NXT_ERR_* value. Leaves the socket at
// the default security level: a higher one makes BlueZ demand a 16-digit PIN.
int connectRfcommSocket(std::string_view address, uint8_t channel, int timeoutMs, int32_t* status);

}  // namespace nxtdriver::bluez
