// SPDX-License-Identifier: GPL-3.0-or-later
// The brick handles a connection holds, learnt from its telegrams: a CLOSE sent without a reply
// gives its handle up only once a later reply shows the brick carried it out, and never when the
// connection went before that.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "open_handles.h"

using nxtdriver::OpenBrickHandles;

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kFindFirst = {0x01, 0x86, 'a', '.', 't', 'x', 't', 0};
const Bytes kFoundAsHandle3 = {0x02, 0x86, 0x00, 0x03};
const Bytes kCloseWithoutReply3 = {0x81, 0x84, 0x03};
const Bytes kOpenRead = {0x01, 0x80, 'a', '.', 't', 'x', 't', 0};
const Bytes kOpenedAsHandle3 = {0x02, 0x80, 0x00, 0x03, 0x10, 0x00, 0x00, 0x00};
const Bytes kKeepAlive = {0x00, 0x0D};
const Bytes kKeptAlive = {0x02, 0x0D, 0x00, 0x60, 0xEA, 0x00, 0x00};

// The CLOSE telegrams a next connection would send for what is still held.
std::vector<Bytes> leftoverCloses(OpenBrickHandles& handles) { return handles.takeRelease().telegrams; }

TEST(OpenBrickHandlesTest, ACloseWithoutReplyCountsOnlyOnceALaterReplyCame) {
    struct Case {
        const char* label;
        std::vector<std::pair<Bytes, Bytes>> answeredAfter;  // telegram and reply, after the CLOSE
        bool connectionGone;
        std::vector<Bytes> leftover;
    };
    const std::vector<Case> cases = {
        {"nothing answered yet", {}, false, {{0x01, 0x84, 0x03}}},
        {"the connection went first", {}, true, {{0x01, 0x84, 0x03}}},
        {"a direct command answered", {{kKeepAlive, kKeptAlive}}, false, {}},
        // The brick hands the number out again at once: the new file's handle is held.
        {"the number opened again", {{kOpenRead, kOpenedAsHandle3}}, false, {{0x01, 0x84, 0x03}}},
    };
    for (const Case& c : cases) {
        OpenBrickHandles handles;
        handles.noteExchange(kFindFirst, kFoundAsHandle3);
        handles.noteSent(kCloseWithoutReply3);
        EXPECT_TRUE(handles.closingUnconfirmed()) << c.label;
        if (c.connectionGone) handles.noteConnectionGone();
        for (const auto& [telegram, reply] : c.answeredAfter) handles.noteExchange(telegram, reply);
        EXPECT_EQ(handles.closingUnconfirmed(), c.answeredAfter.empty() && !c.connectionGone) << c.label;
        EXPECT_EQ(leftoverCloses(handles), c.leftover) << c.label;
    }
}

// A reply that comes on a later connection says nothing of a CLOSE the lost one sent.
TEST(OpenBrickHandlesTest, AReplyAfterTheConnectionWentConfirmsNoEarlierClose) {
    OpenBrickHandles handles;
    handles.noteExchange(kFindFirst, kFoundAsHandle3);
    handles.noteSent(kCloseWithoutReply3);
    handles.noteConnectionGone();
    handles.noteExchange(kKeepAlive, kKeptAlive);
    EXPECT_EQ(leftoverCloses(handles), std::vector<Bytes>{(Bytes{0x01, 0x84, 0x03})});
}

}  // namespace
