// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick over a Bluetooth serial port (COM1) with firmware 1.29's extended mode and
// its faults, byte for byte on the wire: a READ of more than 122 bytes answered by one long
// reply whose length counts the bytes asked (so past the end of the file it promises bytes that
// never come, and 65530 or more wraps), a 256-byte WRITE that loses its file and carries out its
// second half as a telegram of its own, and the reply lost while a long reply goes out.
#include <gtest/gtest.h>

#include <ostream>

#include "sim_server.h"
#include "sim_test_support.h"

namespace {

using nxtsim::Attachment;
using nxtsim::BrickConfig;
using simtest::FrameLink;
using simtest::hex;
using simtest::toHex;

std::vector<uint8_t> pattern(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + i / 256);
    return bytes;
}

class ExtendedMode : public testing::Test {
protected:
    void start(BrickConfig config = {}) {
        config.attachment = Attachment::Serial;
        brick_ = std::make_unique<nxtsim::Brick>(config);
        nxtsim::ServerOptions options;
        options.runtimeDir = dir_.path();
        std::string error;
        server_ = nxtsim::Server::start(*brick_, options, &error);
        ASSERT_TRUE(server_) << error;
        auto link = FrameLink::connectUnix(server_->socketPath());
        ASSERT_TRUE(link);
        link_ = std::make_unique<FrameLink>(std::move(*link));
    }
    // Exactly count raw bytes from the link, or fewer when none come for a while.
    std::vector<uint8_t> rawBytes(size_t count) const {
        std::vector<uint8_t> bytes;
        while (bytes.size() < count) {
            pollfd entry{link_->fd(), POLLIN, 0};
            if (poll(&entry, 1, 2000) <= 0) break;
            uint8_t buffer[4096];
            const ssize_t n = ::read(link_->fd(), buffer, std::min(sizeof buffer, count - bytes.size()));
            if (n <= 0) break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }
    uint8_t openRead(const std::string& name) const {
        const auto reply = link_->exchange(hex("01 80 '" + name + "'/20"));
        EXPECT_TRUE(reply && (*reply)[2] == 0x00);
        return reply ? (*reply)[3] : 0;
    }

    simtest::TempDir dir_;
    std::unique_ptr<nxtsim::Brick> brick_;
    std::unique_ptr<nxtsim::Server> server_;
    std::unique_ptr<FrameLink> link_;
};

const std::vector<uint8_t> kVersionRequest = hex("01 88");
const std::string kVersionFrame = "07 00 02 88 00 7C 01 1D 01";

struct ReadCase {
    const char* name;
    size_t fileBytes;
    uint16_t askedBytes;
    uint16_t readCapBytes;    // 0: firmware 1.29
    uint16_t announcedBytes;  // the reply's length prefix
    size_t arrivingBytes;     // reply bytes that really come after it
    uint8_t status;
};

// A failing case prints its name, not its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadReplies : public ExtendedMode, public testing::WithParamInterface<ReadCase> {};

// The READ, then at once a version request: the version's frame must follow the bytes that
// really came, whatever the prefix announced.
TEST_P(ReadReplies, PrefixAndBytesAsTheFirmwareSendsThem) {
    const ReadCase& c = GetParam();
    BrickConfig config;
    config.bluetoothReadCapBytes = c.readCapBytes;
    start(config);
    ASSERT_TRUE(brick_->addFile("data.bin", pattern(c.fileBytes)));
    const uint8_t handle = openRead("data.bin");
    std::vector<uint8_t> read = {0x01, 0x82, handle, static_cast<uint8_t>(c.askedBytes),
                                 static_cast<uint8_t>(c.askedBytes >> 8)};
    ASSERT_TRUE(link_->send(read));
    ASSERT_TRUE(link_->send(kVersionRequest));
    const std::vector<uint8_t> bytes = rawBytes(2 + c.arrivingBytes + 9);
    ASSERT_EQ(bytes.size(), 2 + c.arrivingBytes + 9);
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), c.announcedBytes);
    if (c.arrivingBytes >= 6) {
        EXPECT_EQ(toHex({bytes.begin() + 2, bytes.begin() + 5}), toHex({0x02, 0x82, c.status}));
        const auto file = pattern(c.fileBytes);
        const size_t data = std::min<size_t>(c.arrivingBytes - 6, file.size());
        EXPECT_TRUE(std::equal(bytes.begin() + 8, bytes.begin() + 8 + data, file.begin()));
    }
    EXPECT_EQ(toHex({bytes.end() - 9, bytes.end()}), kVersionFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ReadReplies,
    testing::Values(ReadCase{"Ordinary", 300, 122, 0, 128, 128, 0x00},
                    ReadCase{"OrdinaryPastTheEndIsPadded", 100, 122, 0, 128, 128, 0x85},
                    ReadCase{"Long", 300, 200, 0, 206, 206, 0x00},
                    ReadCase{"LongPastTheEndPromisesWhatNeverComes", 300, 500, 0, 506, 306, 0x85},
                    ReadCase{"Longest", 70000, 65529, 0, 65535, 65535, 0x00},
                    // 6 + 65530 does not fit the 16-bit prefix: an empty frame, the data lost.
                    ReadCase{"TooLongWraps", 70000, 65530, 0, 0, 0, 0x00},
                    ReadCase{"WithoutExtendedMode", 300, 200, 122, 128, 128, 0x00}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

std::vector<uint8_t> writeTelegram(uint8_t handle, size_t totalBytes, const std::vector<uint8_t>& at128) {
    std::vector<uint8_t> telegram = {0x01, 0x83, handle};
    const auto data = pattern(totalBytes - 3);
    telegram.insert(telegram.end(), data.begin(), data.end());
    std::copy(at128.begin(), at128.end(), telegram.begin() + 128);
    return telegram;
}

TEST_F(ExtendedMode, ALongWriteIsTakenAndAnsweredOnce) {
    start();
    const auto opened = link_->exchange(hex("01 81 'long.bin'/20 C5 00 00 00"));  // 197 bytes
    ASSERT_TRUE(opened);
    const std::vector<uint8_t> write = writeTelegram((*opened)[3], 200, {});
    const auto reply = link_->exchange(write);
    ASSERT_TRUE(reply);
    EXPECT_EQ(toHex(*reply), toHex({0x02, 0x83, 0x00, (*opened)[3], 0xC5, 0x00}));
    EXPECT_EQ(toHex(*link_->exchange({0x01, 0x84, (*opened)[3]})).substr(0, 8), "02 84 00");
    ASSERT_TRUE(brick_->file("long.bin"));
    EXPECT_EQ(brick_->file("long.bin")->data, std::vector<uint8_t>(write.begin() + 3, write.end()));
}

// File content that reads like a DELETE deletes a file.
TEST_F(ExtendedMode, A256ByteWriteLosesItsFileAndCarriesOutItsSecondHalf) {
    start();
    ASSERT_TRUE(brick_->addFile("victim.txt", pattern(10)));
    const auto opened = link_->exchange(hex("01 81 'lost.bin'/20 FD 00 00 00"));  // 253 bytes
    ASSERT_TRUE(opened);
    const auto reply = link_->exchange(writeTelegram((*opened)[3], 256, hex("01 85 'victim.txt'/20")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(toHex(*reply).substr(0, 8), "02 85 00");  // the DELETE's reply, not the WRITE's
    EXPECT_FALSE(brick_->file("victim.txt"));
    link_->exchange({0x01, 0x84, (*opened)[3]});
    EXPECT_FALSE(brick_->file("lost.bin"));
}

// While the long reply of a READ goes out (at 2000 bytes a second, about 0.2 s), the version
// request is carried out but its reply is lost: the next frame after the long one answers the
// request sent after it.
TEST_F(ExtendedMode, AReplyDueWhileALongReplyGoesOutIsLost) {
    BrickConfig config;
    config.bluetoothBytesPerSecond = 2000;
    start(config);
    ASSERT_TRUE(brick_->addFile("data.bin", pattern(400)));
    const uint8_t handle = openRead("data.bin");
    ASSERT_TRUE(link_->send({0x01, 0x82, handle, 0x90, 0x01}));  // 400 bytes
    ASSERT_TRUE(link_->send(kVersionRequest));
    std::vector<uint8_t> frame;
    ASSERT_EQ(link_->receive(&frame), FrameLink::Outcome::Frame);
    EXPECT_EQ(frame.size(), 406u);
    ASSERT_TRUE(link_->send(hex("01 9B")));
    ASSERT_EQ(link_->receive(&frame), FrameLink::Outcome::Frame);
    EXPECT_EQ(toHex(frame).substr(0, 5), "02 9B");
}

// A sender streaming telegrams without replies faster than the line carries them is held back,
// never dropped: every WRITE is in the file once the CLOSE is answered.
TEST_F(ExtendedMode, StreamedWritesAreHeldBackNeverDropped) {
    BrickConfig config;
    config.bluetoothBytesPerSecond = 20000;
    start(config);
    const auto opened = link_->exchange(hex("01 81 'stream.bin'/20 F4 01 00 00"));  // 500 bytes
    ASSERT_TRUE(opened);
    std::vector<uint8_t> frames;
    for (size_t at = 0; at < 500; at += 50) {
        std::vector<uint8_t> write = {0x81, 0x83, (*opened)[3]};
        const auto data = pattern(500);
        write.insert(write.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                     data.begin() + static_cast<std::ptrdiff_t>(at + 50));
        const auto frame = FrameLink::framed(write);
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    ASSERT_TRUE(link_->sendRaw(frames));
    const auto closed = link_->exchange({0x01, 0x84, (*opened)[3]});
    ASSERT_TRUE(closed);
    EXPECT_EQ((*closed)[2], 0x00);
    ASSERT_TRUE(brick_->file("stream.bin"));
    EXPECT_EQ(brick_->file("stream.bin")->data, pattern(500));
}

}  // namespace
