// SPDX-License-Identifier: GPL-3.0-or-later
// The driver over USB, through the fake libusb bus whose bulk transfers go to an in-process
// simulated brick: the resource name, one 64-byte IN read per reply and none for a command
// without reply, replies left in the endpoint, one claim for a brick opened twice, a brick
// unplugged mid-transfer and plugged in again (the handles it left taken), and a brick let go of
// and opened again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>

#include "sim_fixture.h"

using namespace drivertest;

namespace {

class UsbBrick : public SimFixture {
protected:
    // What the brick does with a CLOSE, to play a brick lost right there.
    enum class CloseFault { None, NoReply, WrongReply };

    void SetUp() override {
        brick_ = std::make_unique<nxtsim::Brick>();
        servingBrick_ = brick_.get();
        FakeUsb::Device device;
        device.busNumber = 3;
        device.deviceAddress = 7;
        device.serial = "0016530A757B";
        device.handler = [this](std::span<const uint8_t> telegram) { return answer(telegram); };
        device_ = &usb_.addDevice(std::move(device));
    }

    std::optional<std::vector<uint8_t>> answer(std::span<const uint8_t> telegram) {
        const bool system = telegram.size() >= 2 && (telegram[0] & 0x7F) == 0x01;
        if (system && telegram[1] == 0x82 && telegram.size() >= 5)
            largestReadAsked_ = std::max(largestReadAsked_.load(), telegram[3] | (telegram[4] << 8));
        if (system && telegram[1] == 0x84) {
            ++closesSent_;
            if (closeFault_ == CloseFault::NoReply) return std::nullopt;
            if (closeFault_ == CloseFault::WrongReply) return hex("02 88 00 7C 01 1D 01");
        }
        return servingBrick_.load()->handleTelegram(telegram);
    }

    // The brick switched off and on again: a new brick answers on the same cable.
    void restartBrick(std::unique_ptr<nxtsim::Brick> restarted) {
        servingBrick_ = restarted.get();
        brick_ = std::move(restarted);
    }

    // A download cut by pulling the cable after OPEN WRITE and two WRITEs, so that its write
    // handle stays taken; then the cable goes back in, at a new device address when one is given.
    void dropDownload(const std::string& name, uint8_t newDeviceAddress = 0) {
        const int32_t nxt = openFirstBrick();
        ASSERT_GT(nxt, 0);
        const uint32_t sentSoFar = observe(&FakeUsb::Device::outTransfers);
        usb_.inspect([&] { device_->unplugAfterOutTransfers = sentSoFar + 3; });
        EXPECT_EQ(writeBrickFile(nxt, name, patternBytes(500)).status, NXT_ERR_LINK_LOST);
        usb_.inspect([&] {
            device_->unplugged = false;
            device_->unplugAfterOutTransfers = 0;
            if (newDeviceAddress != 0) device_->deviceAddress = newDeviceAddress;
        });
    }

    template <typename T>
    T observe(T FakeUsb::Device::*field) {
        T value{};
        usb_.inspect([&] { value = device_->*field; });
        return value;
    }

    FakeUsb::Device* device_ = nullptr;
    std::atomic<nxtsim::Brick*> servingBrick_{nullptr};
    std::atomic<int> largestReadAsked_{0};  // the largest count a READ telegram asked for
    std::atomic<int> closesSent_{0};        // CLOSE telegrams that reached the brick
    std::atomic<CloseFault> closeFault_{CloseFault::None};
};

TEST_F(UsbBrick, ExchangesOnePacketEachWay) {
    EXPECT_EQ(resourceNames(), std::vector<std::string>{"USB0::0X0694::0X0002::0016530A757B::RAW"});
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    int32_t status = 0;
    uint8_t protocolMinor = 0;
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, &protocolMinor, nullptr, nullptr, &status);
    ASSERT_EQ(status, NXT_OK);
    EXPECT_EQ(protocolMinor, 124);

    const uint8_t tone[] = {0x03, 0xB8, 0x01, 0xC8, 0x00};
    nFANTOM100_iNXT_sendDirectCommand(nxt, 0, tone, 5, nullptr, 0, &status);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_EQ(brick_->toneLog().size(), 1u);

    const std::vector<uint8_t> data = patternBytes(1000);
    ASSERT_EQ(writeBrickFile(nxt, "usb.bin", data).status, NXT_OK);
    const Transfer read = readBrickFile(nxt, "usb.bin");
    ASSERT_EQ(read.status, NXT_OK);
    EXPECT_EQ(read.data, data);

    // Every reply was read with exactly 64 bytes, and only replies were read: one IN per OUT,
    // less the tone, the WRITEs and the CLOSEs of the searches that an OPEN READ follows at once
    // (the size, then the opening: all go without replies), plus the one that found the
    // endpoint empty at open and the one waiting for the next reply.
    const std::vector<int> inLengths = observe(&FakeUsb::Device::inRequestLengths);
    const size_t writes = (data.size() + 60) / 61;
    const size_t searchCloses = 2;
    EXPECT_EQ(inLengths.size() + writes + searchCloses, observe(&FakeUsb::Device::outTransfers) + 1);
    for (int length : inLengths) EXPECT_EQ(length, 64);
}

TEST_F(UsbBrick, RepliesLeftInTheEndpointBeforeOpenAreDropped) {
    // What a process that ended mid-exchange leaves behind on a real brick.
    usb_.inspect([&] {
        device_->pendingReplies.push_back(hex("02 0B 00 61 1E"));
        device_->pendingReplies.push_back(hex("02 88 00 7C 01 1D 01"));
    });
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    const uint8_t battery[] = {0x0B};
    uint8_t reply[4] = {};
    int32_t status = 0;
    nFANTOM100_iNXT_sendDirectCommand(nxt, 1, battery, 1, reply, 4, &status);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_EQ(reply[2] | (reply[3] << 8), 8000);
}

// A brick still busy with an earlier process's telegram (a CLOSE programming its flash) answers
// it only after the endpoint was first found empty.
TEST_F(UsbBrick, AReplyStillComingAtOpenIsDroppedToo) {
    usb_.inspect([&] {
        device_->lateReply = hex("02 84 00 00");
        device_->lateReplyAtMs = 50;
    });
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    int32_t status = 0;
    uint8_t protocolMinor = 0;
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, &protocolMinor, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_OK) << nxtStatusName(status);
    EXPECT_EQ(protocolMinor, 124);
}

TEST_F(UsbBrick, AMismatchedReplyLosesTheConnectionAndTheNextOpenStartsClean) {
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    // A stray firmware-version reply that comes after the battery's telegram went out, ahead of
    // its reply: the battery read gets the wrong one, and its own reply is left waiting.
    usb_.inspect([&] {
        device_->lateReply = hex("02 88 00 7C 01 1D 01");
        device_->lateReplyAtMs = device_->clockMs + 1;
    });
    const uint8_t battery[] = {0x0B};
    uint8_t reply[4] = {};
    int32_t status = 0;
    nFANTOM100_iNXT_sendDirectCommand(nxt, 1, battery, 1, reply, 4, &status);
    EXPECT_EQ(status, NXT_ERR_OPCODE_MISMATCH);
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, nullptr, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_ERR_LINK_LOST);

    const int32_t again = openFirstBrick();
    ASSERT_GT(again, 0);
    uint8_t protocolMinor = 0;
    nFANTOM100_iNXT_getFirmwareVersion(again, nullptr, &protocolMinor, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_EQ(protocolMinor, 124);
    nFANTOM100_iNXT_sendDirectCommand(again, 1, battery, 1, reply, 4, &status);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_EQ(reply[2] | (reply[3] << 8), 8000);
}

// A reply the brick sent twice, or one to a telegram whose wait ran out, comes while no reply
// is awaited: it is dropped when the next telegram goes, and every exchange gets its own reply.
TEST_F(UsbBrick, APacketThatCameUnaskedIsDroppedBeforeTheNextTelegram) {
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    int32_t status = 0;
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, nullptr, nullptr, nullptr, &status);
    ASSERT_EQ(status, NXT_OK);
    usb_.inspect([&] { device_->pendingReplies.push_back(hex("02 88 00 7C 01 1D 01")); });
    const uint8_t battery[] = {0x0B};
    uint8_t reply[4] = {};
    nFANTOM100_iNXT_sendDirectCommand(nxt, 1, battery, 1, reply, 4, &status);
    EXPECT_EQ(status, NXT_OK) << nxtStatusName(status);
    EXPECT_EQ(reply[2] | (reply[3] << 8), 8000);
    uint8_t protocolMinor = 0;
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, &protocolMinor, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_EQ(protocolMinor, 124);
}

// Looking for such packets waits for nothing: the endpoint's clock does not move while every
// reply comes at once (it moves only by the waits of reads that found nothing).
TEST_F(UsbBrick, LookingForUnaskedPacketsCostsNoWait) {
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    const uint32_t openedAtMs = observe(&FakeUsb::Device::clockMs);
    const std::vector<uint8_t> data = patternBytes(500);
    ASSERT_EQ(writeBrickFile(nxt, "clock.bin", data).status, NXT_OK);
    EXPECT_EQ(readBrickFile(nxt, "clock.bin").data, data);
    EXPECT_EQ(observe(&FakeUsb::Device::clockMs), openedAtMs);
}

TEST_F(UsbBrick, OneLibusbContextServesEverySearchAndConnection) {
    // As a program does that keeps each brick handle and never ends the search it came from.
    for (int attempt = 0; attempt < 50; ++attempt) {
        int32_t status = 0;
        const int32_t iterator = nFANTOM100_createNXTIterator(0, 0, &status);
        ASSERT_EQ(status, NXT_OK);
        ASSERT_GT(nFANTOM100_iNXTIterator_getNXT(iterator, &status), 0);
        ASSERT_EQ(status, NXT_OK);
    }
    EXPECT_EQ(usb_.contextsMade(), 1);
    sdk_close();
    EXPECT_EQ(usb_.contextsAlive(), 0);
}

// Asked for more, a brick's firmware overwrites its own memory past the 64-byte reply.
TEST_F(UsbBrick, ReadNeverAsksMoreThanOnePacketCarries) {
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    const std::vector<uint8_t> data = patternBytes(1000);
    ASSERT_TRUE(brick_->addFile("big.bin", data));
    int32_t status = 0;
    const int32_t file = nFANTOM100_iNXT_createFile(nxt, "big.bin", &status);
    nFANTOM100_iFile_openForRead(file, &status);
    ASSERT_EQ(status, NXT_OK);
    std::vector<uint8_t> buffer(data.size());
    EXPECT_EQ(nFANTOM100_iFile_read(file, buffer.data(), static_cast<uint32_t>(buffer.size()), &status),
              1000u);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_EQ(buffer, data);
    EXPECT_EQ(largestReadAsked_.load(), 58);
}

TEST_F(UsbBrick, OpeningTwiceSharesOneClaim) {
    const int32_t first = openFirstBrick();
    const int32_t second = openFirstBrick();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(observe(&FakeUsb::Device::maxClaims), 1);
    int32_t status = 0;
    for (int32_t nxt : {first, second}) {
        nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, nullptr, nullptr, nullptr, &status);
        EXPECT_EQ(status, NXT_OK);
    }
}

TEST_F(UsbBrick, UnpluggedMidTransferThenPluggedInAgain) {
    usb_.inspect([&] { device_->unplugAfterOutTransfers = 10; });
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    const Transfer written = writeBrickFile(nxt, "cut.bin", patternBytes(2000));
    EXPECT_EQ(written.status, NXT_ERR_LINK_LOST) << nxtStatusName(written.status);
    EXPECT_EQ(written.movedBytes, 9u * 61);  // OPEN WRITE and 9 WRITEs went through, the 11th OUT failed
    EXPECT_EQ(observe(&FakeUsb::Device::claims), 0) << "a lost connection releases the device";
    int32_t status = 0;
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, nullptr, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_ERR_LINK_LOST);

    usb_.inspect([&] {
        device_->unplugged = false;
        device_->unplugAfterOutTransfers = 0;
    });
    const int32_t again = openFirstBrick();
    ASSERT_GT(again, 0);
    nFANTOM100_iNXT_getFirmwareVersion(again, nullptr, nullptr, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_OK);
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, nullptr, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_ERR_LINK_LOST) << "the old handle keeps its lost connection";
}

// Each dropped download leaves its write handle taken on the brick, which has four write
// buffers; the next connection gives back what the lost one left open.
TEST_F(UsbBrick, HandlesLeftOpenByALostConnectionAreClosedAtTheNextOpen) {
    for (int drop = 0; drop < 4; ++drop) {
        SCOPED_TRACE(drop);
        dropDownload("cut" + std::to_string(drop) + ".bin");
    }
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    const std::vector<uint8_t> data = patternBytes(500);
    EXPECT_EQ(writeBrickFile(nxt, "whole.bin", data).status, NXT_OK);
    EXPECT_EQ(readBrickFile(nxt, "whole.bin").data, data);
}

// A replug gives the brick a new device address; it is still the brick that holds the handles.
TEST_F(UsbBrick, HandlesLeftOpenBeforeAReplugAreClosedUnderTheNewAddress) {
    for (int drop = 0; drop < 4; ++drop) {
        SCOPED_TRACE(drop);
        dropDownload("cut" + std::to_string(drop) + ".bin", static_cast<uint8_t>(20 + drop));
    }
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    const std::vector<uint8_t> data = patternBytes(500);
    EXPECT_EQ(writeBrickFile(nxt, "whole.bin", data).status, NXT_OK);
    EXPECT_EQ(readBrickFile(nxt, "whole.bin").data, data);
}

// After a restart the brick hands its handles out again lowest-first: a program started from its
// menu holds the very handle the lost connection had.
TEST_F(UsbBrick, ALeftoverHandleIsNotClosedWhileAProgramRuns) {
    dropDownload("cut.bin");
    auto restarted = std::make_unique<nxtsim::Brick>();
    std::vector<uint8_t> program = {'M', 'i', 'n', 'd', 's', 't', 'o', 'r', 'm', 's', 'N', 'X', 'T'};
    program.resize(100);
    ASSERT_TRUE(restarted->addFile("prog.rxe", program));
    std::vector<uint8_t> start = {0x00, 0x00, 'p', 'r', 'o', 'g', '.', 'r', 'x', 'e'};
    start.resize(22);
    ASSERT_EQ(restarted->handleTelegram(start), hex("02 00 00"));
    restartBrick(std::move(restarted));

    const int closesBefore = closesSent_;
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    EXPECT_EQ(closesSent_, closesBefore) << "nothing is closed while a program runs";
    int32_t status = 0;
    const int32_t file = nFANTOM100_iNXT_createFile(nxt, "prog.rxe", &status);
    nFANTOM100_iFile_remove(file, &status);
    EXPECT_EQ(status, NXT_ERR_BRICK_FILE_IS_BUSY) << nxtStatusName(status);
    EXPECT_TRUE(brick_->file("prog.rxe").has_value());

    // The leftover was kept: once the program has ended, the next connection gives it back (and
    // closes the empty file that sets the brick's free-flash figure right after a write).
    ASSERT_EQ(brick_->handleTelegram(hex("00 01")), hex("02 01 00"));
    nFANTOM100_destroyNXT(nxt, &status);
    ASSERT_GT(openFirstBrick(), 0);
    EXPECT_EQ(closesSent_, closesBefore + 2);
    EXPECT_FALSE(brick_->file("~quarvel-settle~").has_value()) << "nothing left behind";
}

// A brick that goes at the CLOSE of a leftover is not open; the CLOSE that went out is not
// repeated, since the brick may have handed that handle to someone else by the next open.
TEST_F(UsbBrick, ABrickLostAtALeftoverCloseIsNotOpened) {
    for (CloseFault fault : {CloseFault::NoReply, CloseFault::WrongReply}) {
        SCOPED_TRACE(static_cast<int>(fault));
        dropDownload("cut" + std::to_string(static_cast<int>(fault)) + ".bin");
        closeFault_ = fault;
        int32_t status = 0;
        const int32_t iterator = nFANTOM100_createNXTIterator(0, 0, &status);
        ASSERT_EQ(status, NXT_OK);
        EXPECT_EQ(nFANTOM100_iNXTIterator_getNXT(iterator, &status), 0);
        EXPECT_EQ(status, NXT_ERR_LINK_LOST) << nxtStatusName(status);
        nFANTOM100_destroyNXTIterator(iterator, &status);

        closeFault_ = CloseFault::None;
        const int closesBefore = closesSent_;
        const int32_t nxt = openFirstBrick();
        ASSERT_GT(nxt, 0);
        EXPECT_EQ(closesSent_, closesBefore);
        nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, nullptr, nullptr, nullptr, &status);
        EXPECT_EQ(status, NXT_OK);
        nFANTOM100_destroyNXT(nxt, &status);
    }
}

TEST_F(UsbBrick, LettingGoReleasesTheInterfaceAndTheBrickOpensAgain) {
    const int32_t nxt = openFirstBrick();
    const int32_t sharing = openFirstBrick();
    ASSERT_GT(nxt, 0);
    int32_t status = 0;
    const int32_t file = nFANTOM100_iNXT_createFile(sharing, "a.txt", &status);
    ASSERT_EQ(observe(&FakeUsb::Device::claims), 1);

    nFANTOM100_destroyNXT(nxt, &status);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_EQ(observe(&FakeUsb::Device::claims), 0) << "the interface is released at once";
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, nullptr, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_ERR_INVALID_HANDLE);
    nFANTOM100_iNXT_getFirmwareVersion(sharing, nullptr, nullptr, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_ERR_LINK_LOST) << "a handle on the same connection";
    nFANTOM100_iFile_openForWrite(file, 10, &status);
    EXPECT_EQ(status, NXT_ERR_LINK_LOST);
    nFANTOM100_destroyNXT(nxt, &status);
    EXPECT_EQ(status, NXT_ERR_INVALID_HANDLE);

    const int32_t again = openFirstBrick();
    ASSERT_GT(again, 0);
    nFANTOM100_iNXT_getFirmwareVersion(again, nullptr, nullptr, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_EQ(observe(&FakeUsb::Device::claims), 1);
}

TEST_F(UsbBrick, ABrickInFirmwareUpdateModeIsListedLastAndSaysWhyItCannotOpen) {
    FakeUsb::Device samba;
    samba.vendorId = 0x03EB;
    samba.productId = 0x6124;
    samba.deviceAddress = 9;
    usb_.addDevice(std::move(samba));
    EXPECT_EQ(resourceNames(), (std::vector<std::string>{"USB0::0X0694::0X0002::0016530A757B::RAW",
                                                         "USB1::0X03EB::0X6124::FIRMWARE-UPDATE"}));
    int32_t status = 0;
    const int32_t iterator = nFANTOM100_createNXTIterator(0, 0, &status);
    ASSERT_EQ(status, NXT_OK);
    nFANTOM100_iNXTIterator_advance(iterator, &status);
    ASSERT_EQ(status, NXT_OK);
    EXPECT_EQ(nFANTOM100_iNXTIterator_getNXT(iterator, &status), 0);
    EXPECT_EQ(status, NXT_ERR_FIRMWARE_UPDATE_MODE) << nxtStatusName(status);
    nFANTOM100_destroyNXTIterator(iterator, &status);
    EXPECT_GT(openFirstBrick(), 0) << "the NXT beside it opens";
}

}  // namespace
