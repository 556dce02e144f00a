// SPDX-License-Identifier: GPL-3.0-or-later
// Files moved the fast way against the simulated brick: WRITEs without replies and checked after
// CLOSE, long READs over a Bluetooth link with their step down on a brick that answers them
// otherwise, READs of at most 58 bytes over USB. A recording transport in front of the socket
// keeps every telegram the driver sent, so that the tests can show it never sends what the
// firmware gets wrong (a 256-byte WRITE, a READ past the end of the file or of 65530 bytes), and
// can lose one WRITE on its way.
#include <gtest/gtest.h>

#include <mutex>
#include <ostream>

#include "sim_fixture.h"
#include "transport.h"

using namespace drivertest;

namespace {

struct Recording {
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> sent;
    uint32_t loseWriteNumber = 0;  // this WRITE (counted from 1) never reaches the brick
    uint32_t writes = 0;
};

class RecordingTransport final : public nxtdriver::Transport {
public:
    RecordingTransport(std::unique_ptr<nxtdriver::Transport> inner, std::shared_ptr<Recording> log)
        : inner_(std::move(inner)), log_(std::move(log)) {}
    int32_t send(std::span<const uint8_t> telegram) override {
        {
            std::lock_guard lock(log_->mutex);
            log_->sent.emplace_back(telegram.begin(), telegram.end());
            if (telegram.size() >= 2 && telegram[1] == 0x83 && ++log_->writes == log_->loseWriteNumber)
                return NXT_OK;
        }
        return inner_->send(telegram);
    }
    int32_t receive(std::vector<uint8_t>& reply) override { return inner_->receive(reply); }
    int32_t receiveLong(std::vector<uint8_t>& reply, size_t maxReplyBytes, bool* inStep,
                        const nxtdriver::ReceiveProgress& arrived) override {
        return inner_->receiveLong(reply, maxReplyBytes, inStep, arrived);
    }
    nxtdriver::LinkKind linkKind() const override { return inner_->linkKind(); }

private:
    std::unique_ptr<nxtdriver::Transport> inner_;
    std::shared_ptr<Recording> log_;
};

class StreamedTransfer : public SimFixture {
protected:
    // A brick attached as COM1 (a Bluetooth serial port) or over USB, reached through the
    // recording transport.
    int32_t openRecorded(nxtsim::BrickConfig config, nxtdriver::LinkKind link) {
        config.attachment =
            link == nxtdriver::LinkKind::Usb ? nxtsim::Attachment::Usb : nxtsim::Attachment::Serial;
        serve(config);
        int32_t status = 0;
        auto socket = nxtdriver::openUnixSocketTransport(server_->socketPath(), 2000, &status, link);
        EXPECT_TRUE(socket) << nxtStatusName(status);
        const int32_t nxt = nxtdriver::openBrickOnTransport(
            std::make_unique<RecordingTransport>(std::move(socket), log_), &status);
        EXPECT_EQ(status, NXT_OK) << nxtStatusName(status);
        return nxt;
    }
    std::vector<std::vector<uint8_t>> sent() {
        std::lock_guard lock(log_->mutex);
        return log_->sent;
    }

    std::shared_ptr<Recording> log_ = std::make_shared<Recording>();
};

uint16_t countOf(const std::vector<uint8_t>& read) { return static_cast<uint16_t>(read[3] | (read[4] << 8)); }

struct Shape {
    const char* name;
    nxtdriver::LinkKind link;
    uint16_t readCapBytes;         // 0: firmware 1.29 with extended mode
    uint16_t longestReadExpected;  // 0: not checked (the first long READ is tried once)
};

// A failing case prints its name, not its bytes.
void PrintTo(const Shape& c, std::ostream* os) { *os << c.name; }

class EveryShape : public StreamedTransfer, public testing::WithParamInterface<Shape> {};

// Sizes around the 122-byte ordinary reply, the 65529-byte longest READ and a nearly full flash.
TEST_P(EveryShape, FilesArriveWholeAndNoFaultyTelegramIsSent) {
    nxtsim::BrickConfig config;
    config.bluetoothReadCapBytes = GetParam().readCapBytes;
    const int32_t nxt = openRecorded(config, GetParam().link);
    ASSERT_GT(nxt, 0);
    for (size_t size : {1u, 122u, 123u, 5000u, 65529u, 65530u, 120000u}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> data = patternBytes(size);
        const size_t before = sent().size();
        const Transfer written = writeBrickFile(nxt, "f.bin", data);
        ASSERT_EQ(written.status, NXT_OK) << nxtStatusName(written.status);
        ASSERT_TRUE(brick_->file("f.bin"));
        EXPECT_EQ(brick_->file("f.bin")->data, data);
        // Asked for more than the file holds, the read stops at its end.
        int32_t status = 0;
        const int32_t file = nFANTOM100_iNXT_createFile(nxt, "f.bin", &status);
        nFANTOM100_iFile_openForRead(file, &status);
        std::vector<uint8_t> read(size + 100);
        EXPECT_EQ(nFANTOM100_iFile_read(file, read.data(), static_cast<uint32_t>(read.size()), &status),
                  size);
        EXPECT_EQ(status, NXT_ERR_BRICK_END_OF_FILE) << nxtStatusName(status);
        read.resize(size);
        EXPECT_EQ(read, data);
        nFANTOM100_iFile_close(file, &status);

        const auto telegrams = sent();
        size_t askedSinceOpen = 0;
        uint16_t longestRead = 0;
        for (size_t i = before; i < telegrams.size(); ++i) {
            const std::vector<uint8_t>& t = telegrams[i];
            EXPECT_LE(t.size(), 64u);  // so never the 256-byte WRITE
            if (t[1] == 0x83) {
                EXPECT_EQ(t[0], 0x81) << "a WRITE that asks for a reply";
            }
            if (t[1] == 0x80) askedSinceOpen = 0;
            if (t[1] != 0x82) continue;
            askedSinceOpen += countOf(t);
            longestRead = std::max(longestRead, countOf(t));
            EXPECT_LE(askedSinceOpen, size) << "a READ past the end of the file";
        }
        if (GetParam().longestReadExpected != 0) {
            EXPECT_EQ(longestRead, std::min<size_t>(size, GetParam().longestReadExpected));
        }
        ASSERT_TRUE(brick_->file("f.bin"));
        nFANTOM100_iFile_remove(file, &status);
        nFANTOM100_iNXT_destroyFile(nxt, file, &status);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, EveryShape,
    testing::Values(Shape{"Usb", nxtdriver::LinkKind::Usb, 0, 58},
                    Shape{"BluetoothLongReads", nxtdriver::LinkKind::Bluetooth, 0, 65529},
                    // After the first long READ goes wrong the brick is read in smaller ones.
                    Shape{"BluetoothWithout", nxtdriver::LinkKind::Bluetooth, 122, 0},
                    Shape{"BluetoothOnly58", nxtdriver::LinkKind::Bluetooth, 58, 0}),
    [](const testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

// A brick that answers long READs short is asked one long READ only; later reads start smaller.
TEST_F(StreamedTransfer, ALinkThatRefusedALongReadIsNotAskedAgain) {
    nxtsim::BrickConfig config;
    config.bluetoothReadCapBytes = 122;
    const int32_t nxt = openRecorded(config, nxtdriver::LinkKind::Bluetooth);
    ASSERT_TRUE(brick_->addFile("a.bin", patternBytes(3000)));
    ASSERT_TRUE(brick_->addFile("b.bin", patternBytes(3000)));
    EXPECT_EQ(readBrickFile(nxt, "a.bin").data, patternBytes(3000));
    EXPECT_EQ(readBrickFile(nxt, "b.bin").data, patternBytes(3000));
    size_t longReads = 0;
    for (const auto& t : sent()) longReads += t[1] == 0x82 && countOf(t) > 122;
    EXPECT_EQ(longReads, 1u);
}

// The brick never takes one WRITE (lost on the way, so no reply could tell): the CLOSE is answered
// as usual, but the brick drops the short file, and the check after it says so.
TEST_F(StreamedTransfer, AWriteTheBrickNeverTookFailsTheClose) {
    for (uint32_t lost : {1u, 10u, 17u}) {  // 1000 bytes take 17 WRITEs
        SCOPED_TRACE(lost);
        log_->loseWriteNumber = log_->writes + lost;
        const int32_t nxt = openRecorded({}, nxtdriver::LinkKind::Bluetooth);
        const Transfer written = writeBrickFile(nxt, "short.bin", patternBytes(1000));
        EXPECT_EQ(written.status, NXT_ERR_FILE_INCOMPLETE) << nxtStatusName(written.status);
        EXPECT_FALSE(brick_->file("short.bin"));
        server_.reset();
    }
}

TEST_F(StreamedTransfer, WritingPastTheDeclaredSizeSendsOnlyWhatFits) {
    const int32_t nxt = openRecorded({}, nxtdriver::LinkKind::Usb);
    int32_t status = 0;
    const int32_t file = nFANTOM100_iNXT_createFile(nxt, "ten.bin", &status);
    nFANTOM100_iFile_openForWrite(file, 10, &status);
    const std::vector<uint8_t> data = patternBytes(25);
    EXPECT_EQ(nFANTOM100_iFile_write(file, data.data(), 25, &status), 10u);
    EXPECT_EQ(status, NXT_ERR_BRICK_EOF_EXPECTED);
    nFANTOM100_iFile_close(file, &status);
    EXPECT_EQ(status, NXT_OK) << nxtStatusName(status);
    EXPECT_EQ(brick_->file("ten.bin")->data, std::vector<uint8_t>(data.begin(), data.begin() + 10));
    nFANTOM100_iNXT_destroyFile(nxt, file, &status);
}

}  // namespace
