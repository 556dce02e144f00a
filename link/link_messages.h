// SPDX-License-Identifier: GPL-3.0-or-later
// The mailboxes of a running program: MESSAGE WRITE puts a text into one of the program's ten
// inboxes, MESSAGE READ takes the oldest message from one of the brick's queues. A program
// answering the PC writes to the queue ten above its inbox's number (the response mailboxes),
// which is where messageRead looks for mailbox 1..10. As with every direct command, the brick's
// status byte is a value (0xEC: no program runs, 0x40: the queue is empty) and a negative
// LinkStatus means the exchange itself failed.
#pragma once

#include <cstdint>
#include <string>

#include "link_types.h"

// The brick's status byte for an empty queue.
constexpr int32_t kMailboxEmpty = 0x40;
// The longest message text, in bytes; the brick's field holds 59 with the terminating zero.
constexpr size_t kMessageMaxBytes = 58;

// Sends `text` (brick text) to the program's inbox `mailbox` (1..10). A text longer than
// kMessageMaxBytes, holding a zero byte, or a mailbox outside 1..10 is refused with -1 and
// nothing is sent. The reply's status byte.
int32_t sendMessage(BrickHandle brick, int32_t mailbox, const std::string& text);

struct ReceivedMessage {
    int32_t status = 0;  // 0, the brick's status byte, or a negative LinkStatus
    std::string text;    // brick text, without its terminating zero, when status is 0
};
// Takes the oldest message the program left for the PC in mailbox `mailbox` (1..10), removing it
// from the queue. A mailbox outside 1..10 is refused with -1 and nothing is sent.
ReceivedMessage readMessage(BrickHandle brick, int32_t mailbox);
