// SPDX-License-Identifier: GPL-3.0-or-later
// The stream transport's Bluetooth turnaround: after a reply has arrived, the next telegram is
// not written before the turnaround has passed, and without a turnaround it goes at once; and a
// long reply that never comes whole. The peer is the other end of a socketpair, answering by hand.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "nxt_driver.h"
#include "transport.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<uint8_t> kVersionRequest = {0x01, 0x88};
const std::vector<uint8_t> kVersionReplyFrame = {0x07, 0x00, 0x02, 0x88, 0x00, 0x7C, 0x01, 0x1D, 0x01};

// The gap between a reply the peer wrote and the arrival of the next telegram at the peer.
Clock::duration gapAfterReply(int turnaroundMs) {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    auto transport = nxtdriver::makeStreamTransport(fds[0], 2000, turnaroundMs);
    const int peer = fds[1];

    EXPECT_EQ(transport->send(kVersionRequest), NXT_OK);
    uint8_t frame[4];
    EXPECT_EQ(read(peer, frame, sizeof(frame)), 4);
    EXPECT_EQ(write(peer, kVersionReplyFrame.data(), kVersionReplyFrame.size()),
              static_cast<ssize_t>(kVersionReplyFrame.size()));
    const Clock::time_point replied = Clock::now();
    std::vector<uint8_t> reply;
    EXPECT_EQ(transport->receive(reply), NXT_OK);
    EXPECT_EQ(reply, std::vector<uint8_t>(kVersionReplyFrame.begin() + 2, kVersionReplyFrame.end()));

    EXPECT_EQ(transport->send(kVersionRequest), NXT_OK);
    EXPECT_EQ(read(peer, frame, sizeof(frame)), 4);  // blocking: returns once the telegram is there
    const Clock::duration gap = Clock::now() - replied;
    close(peer);
    return gap;
}

TEST(StreamTurnaround, NextTelegramWaitsForTheTurnaround) {
    EXPECT_GE(gapAfterReply(nxtdriver::kBluetoothTurnaroundMs),
              std::chrono::milliseconds(nxtdriver::kBluetoothTurnaroundMs));
}

TEST(StreamTurnaround, FirstTelegramOfAConnectionGoesAtOnce) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    auto transport = nxtdriver::makeStreamTransport(fds[0], 2000, 10000);
    const Clock::time_point before = Clock::now();
    ASSERT_EQ(transport->send(kVersionRequest), NXT_OK);
    // No reply has arrived yet, so there is nothing to wait for (a 10 s turnaround would show).
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(5));
    close(fds[1]);
}

// A long reply whose length promises more than ever comes (a brick's READ past the end of a file
// over Bluetooth) fails, but the transport waits for the link to fall quiet and stays in step:
// the next reply is read whole. A USB link takes no long reply at all.
TEST(StreamLongReply, OneThatNeverComesWholeLeavesTheLinkInStep) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    auto transport = nxtdriver::makeStreamTransport(fds[0], 100, 0, nxtdriver::LinkKind::Bluetooth);
    const int peer = fds[1];
    ASSERT_EQ(transport->send(std::vector<uint8_t>{0x01, 0x82, 0x00, 0xF4, 0x01}), NXT_OK);  // 500 bytes
    std::vector<uint8_t> cut = {0xFA, 0x01, 0x02, 0x82, 0x85, 0x00, 0xF4, 0x01};             // 506 promised
    cut.resize(2 + 306, 0x55);
    ASSERT_EQ(write(peer, cut.data(), cut.size()), static_cast<ssize_t>(cut.size()));
    std::vector<uint8_t> reply;
    bool inStep = false;
    EXPECT_EQ(transport->receiveLong(reply, 506, &inStep), NXT_ERR_TIMEOUT);
    EXPECT_TRUE(inStep);
    ASSERT_EQ(transport->send(kVersionRequest), NXT_OK);
    ASSERT_EQ(write(peer, kVersionReplyFrame.data(), kVersionReplyFrame.size()),
              static_cast<ssize_t>(kVersionReplyFrame.size()));
    ASSERT_EQ(transport->receive(reply), NXT_OK);
    EXPECT_EQ(reply, std::vector<uint8_t>(kVersionReplyFrame.begin() + 2, kVersionReplyFrame.end()));
    close(peer);

    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    auto usb = nxtdriver::makeStreamTransport(fds[0], 100, 0, nxtdriver::LinkKind::Usb);
    EXPECT_EQ(usb->receiveLong(reply, 506, &inStep), NXT_ERR_INVALID_ARGUMENT);
    EXPECT_TRUE(inStep);
    close(fds[1]);
}

}  // namespace
