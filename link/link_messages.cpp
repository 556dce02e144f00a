// SPDX-License-Identifier: GPL-3.0-or-later
// MESSAGE WRITE (0x09) and MESSAGE READ (0x13) at their layouts' lengths
// (docs/nxt-protocol-notes.md).
#include "link_messages.h"

#include <algorithm>
#include <cstring>

#include "detail/direct_exchange.h"
#include "detail/link_text.h"

namespace {

constexpr uint8_t kMessageWrite = 0x09;
constexpr uint8_t kMessageRead = 0x13;
constexpr int32_t kMailboxCount = 10;
// A program's answers to the PC lie in the queues 10..19, one for each of its inboxes.
constexpr int32_t kResponseQueueOffset = 10;
constexpr size_t kMessageFieldBytes = 59;

using linkdetail::low8;
using linkdetail::Telegram;

}  // namespace

int32_t sendMessage(BrickHandle brick, int32_t mailbox, const std::string& text) {
    if (mailbox < 1 || mailbox > kMailboxCount || text.size() > kMessageMaxBytes ||
        linkdetail::holdsZeroByte(text))
        return -1;
    Telegram<3 + kMessageFieldBytes> command = {};
    command[0] = kMessageWrite;
    command[1] = low8(mailbox - 1);
    command[2] = low8(static_cast<int32_t>(text.size() + 1));  // the zero counts
    std::memcpy(&command[3], text.data(), text.size());
    // The telegram is as long as its message, not as its largest field.
    int32_t status = 0;
    Telegram<2> reply = {};
    const uint32_t stored = nFANTOM100_iNXT_sendDirectCommand(brick, 1, command.data(), 3 + text.size() + 1,
                                                              reply.data(), reply.size(), &status);
    if (status != 0 || stored != reply.size() || reply[0] != kMessageWrite) return clampStatus(status);
    return reply[1];
}

ReceivedMessage readMessage(BrickHandle brick, int32_t mailbox) {
    ReceivedMessage message;
    if (mailbox < 1 || mailbox > kMailboxCount) {
        message.status = -1;
        return message;
    }
    const Telegram<4> command = {kMessageRead, low8(mailbox - 1 + kResponseQueueOffset), low8(mailbox - 1),
                                 1};
    Telegram<4 + kMessageFieldBytes> reply = {};
    const int32_t failure = linkdetail::exchange(brick, command, reply);
    if (failure != 0) {
        message.status = failure;
        return message;
    }
    message.status = reply[1];
    if (message.status != 0) return message;
    // The size counts the terminating zero; a brick never sends more than its field holds.
    const size_t sizeBytes = std::min<size_t>(reply[3], kMessageFieldBytes);
    const char* data = reinterpret_cast<const char*>(&reply[4]);
    message.text.assign(data, strnlen(data, sizeBytes));
    return message;
}
