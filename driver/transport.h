// SPDX-License-Identifier: GPL-3.0-or-later
// The transports a brick connection runs over, and how each is made. Internal to the driver
// (and to its BlueZ side, which turns a connected RFCOMM socket into a stream transport).
//
// Contract of every Transport:
//   - send() writes one whole telegram (type byte first, 1..64 bytes) and blocks until it is
//     written or the timeout passes; receive() blocks until one whole reply telegram has arrived
//     or the reply timeout passes. Neither is called concurrently with the other: the caller
//     (a BrickConnection) runs one exchange at a time under its lock.
//   - Both return 0 or a negative NXT_ERR_* status. NXT_ERR_TIMEOUT, NXT_ERR_LINK_LOST, NXT_ERR_IO
//     and NXT_ERR_USB leave the transport in an unknown state: the caller drops it.
//   - A received reply is never longer than the telegram limit; a frame that claims more is
//     NXT_ERR_MALFORMED_REPLY (and the stream is out of step, so it is dropped as well).
//   - The transport owns its descriptor or device and releases it in its destructor.
//   - Writes never raise SIGPIPE.
//   - Nothing the brick sent before a telegram is taken for its reply: the stream transport drops
//     bytes waiting when it sends, the USB transport empties the IN endpoint when it opens.
//   - A telegram sent with the no-reply bit is only sent; the brick may still be working through
//     such telegrams when the next reply is awaited, so a stream transport allows for the bytes
//     sent since the last reply, at the rate the link has shown (never above the rate assumed
//     before it showed one), on top of the reply timeout.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace nxtdriver {

// How a link carries telegrams: a USB brick answers in 64-byte packets only; a Bluetooth brick
// (an RFCOMM tty or socket, or a simulated Bluetooth or COM brick) may send one long reply.
enum class LinkKind { Usb, Bluetooth };

// Told the bytes of a reply that have arrived so far.
using ReceiveProgress = std::function<void(size_t arrivedBytes)>;

class Transport {
public:
    virtual ~Transport() = default;
    virtual int32_t send(std::span<const uint8_t> telegram) = 0;
    virtual int32_t receive(std::vector<uint8_t>& reply) = 0;
    // One reply of up to maxReplyBytes (the brick's long reply over Bluetooth), waited for as long
    // as the link, at the rate it has shown, takes to carry that much, on top of the reply
    // timeout. When it does not arrive whole, the transport waits for the link to fall quiet and
    // discards what came: then *inStep is true and the next exchange may go ahead.
    // NXT_ERR_INVALID_ARGUMENT (nothing read) on a link without long replies.
    // `arrived`, when set, is told after each read how many bytes of the reply (its length prefix
    // not counted) have come so far; it must not call the driver.
    virtual int32_t receiveLong(std::vector<uint8_t>& reply, size_t maxReplyBytes, bool* inStep,
                                const ReceiveProgress& arrived);
    int32_t receiveLong(std::vector<uint8_t>& reply, size_t maxReplyBytes, bool* inStep) {
        return receiveLong(reply, maxReplyBytes, inStep, ReceiveProgress{});
    }
    virtual LinkKind linkKind() const { return LinkKind::Usb; }
};

// Reply timeouts. USB answers within milliseconds; Bluetooth needs a turnaround of about 30 ms
// per telegram and more when the radio retries.
inline constexpr int kUsbReplyTimeoutMs = 1000;
inline constexpr int kStreamReplyTimeoutMs = 2000;
// The rate a wait allows for until a link has shown a slower one: half what a brick's Bluetooth
// link carries.
inline constexpr int kSlowestLinkBytesPerSecond = 10000;
// The longest a wait is drawn out while a slow link still carries the bytes sent (a reply after
// a stream of unanswered WRITEs, or a write behind them): about 60000 bytes at 1000 B/s.
inline constexpr int kLongestLinkWaitMs = 60000;
// How long a link that lost step must stay silent before it counts as quiet again.
inline constexpr int kQuietLinkMs = 300;
// A brick's Bluetooth chip needs about 30 ms to turn from sending a reply to receiving the next
// command; a real Bluetooth link (RFCOMM tty or socket) waits that long after each reply.
inline constexpr int kBluetoothTurnaroundMs = 30;
// Paging and authenticating a brick can take several seconds; a brick that is off or out of
// range is reported by the kernel after about 5 s.
inline constexpr int kRfcommConnectTimeoutMs = 10000;

// A transport over a connected stream descriptor (RFCOMM tty, Unix or RFCOMM socket), framing each
// telegram with its 2-byte little-endian length. Takes ownership of fd (it is closed also when
// this fails), makes it non-blocking and close-on-exec. Never returns nullptr for fd >= 0.
// A telegram is sent no sooner than turnaroundMs after the last reply arrived.
std::unique_ptr<Transport> makeStreamTransport(int fd, int replyTimeoutMs, int turnaroundMs = 0,
                                               LinkKind link = LinkKind::Usb);

// Opens a serial device (an RFCOMM tty) in raw mode. nullptr with *status on failure.
std::unique_ptr<Transport> openSerialTransport(const std::string& devicePath, int replyTimeoutMs,
                                               int turnaroundMs, int32_t* status);

// Connects to a simulated brick's Unix stream socket. The process that listens there must run as
// this user: the check is made on the connected socket itself, so a socket file swapped after the
// folder was checked cannot pass. nullptr with *status on failure (NXT_ERR_ACCESS_DENIED for a
// peer of another user).
std::unique_ptr<Transport> openUnixSocketTransport(const std::string& socketPath, int replyTimeoutMs,
                                                   int32_t* status, LinkKind link = LinkKind::Usb);
// Connects a Unix stream socket without waiting and returns its (non-blocking) descriptor, or -1
// with *status; a listener whose backlog is full fails at once.
int connectUnixSocket(const std::string& socketPath, int32_t* status);
// connectUnixSocket, and the listener must run as this user (NXT_ERR_ACCESS_DENIED otherwise).
int connectOwnUnixSocket(const std::string& socketPath, int32_t* status);

// Test seam: wraps an already made transport in a brick connection with a new brick handle,
// as nFANTOM100_iNXTIterator_getNXT would. Returns the handle, or 0 with *status.
int32_t openBrickOnTransport(std::unique_ptr<Transport> transport, int32_t* status);

}  // namespace nxtdriver
