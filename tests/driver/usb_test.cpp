// The driver over USB, through the fake libusb bus whose bulk transfers go to an in-process
// simulated brick: the resource name, one 64-byte IN read per reply and none for a command
// without reply, one claim for a brick opened twice, a brick unplugged mid-transfer and plugged in
// again, and a brick let go of and opened again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "sim_fixture.h"

using namespace drivertest;

namespace {

class UsbBrick : public SimFixture {
protected:
    void SetUp() override {
        brick_ = std::make_unique<nxtsim::Brick>();
        FakeUsb::Device device;
        device.busNumber = 3;
        device.deviceAddress = 7;
        device.serial = "0016530A757B";
        nxtsim::Brick* brick = brick_.get();
        std::atomic<int>* largestRead = &largestReadAsked_;
        device.handler = [brick, largestRead](std::span<const uint8_t> telegram) {
            if (telegram.size() >= 5 && (telegram[0] & 0x7F) == 0x01 && telegram[1] == 0x82)
                *largestRead = std::max(largestRead->load(), telegram[3] | (telegram[4] << 8));
            return brick->handleTelegram(telegram);
        };
        device_ = &usb_.addDevice(std::move(device));
    }

    template <typename T>
    T observe(T FakeUsb::Device::*field) {
        T value{};
        usb_.inspect([&] { value = device_->*field; });
        return value;
    }

    FakeUsb::Device* device_ = nullptr;
    std::atomic<int> largestReadAsked_{0};  // the largest count a READ telegram asked for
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
    // less the tone and the WRITEs (which go without replies), plus the one that found the
    // endpoint empty at open.
    const std::vector<int> inLengths = observe(&FakeUsb::Device::inRequestLengths);
    const size_t writes = (data.size() + 60) / 61;
    EXPECT_EQ(inLengths.size() + writes, observe(&FakeUsb::Device::outTransfers));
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

TEST_F(UsbBrick, AMismatchedReplyLosesTheConnectionAndTheNextOpenStartsClean) {
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    // A stray firmware-version reply ahead of the battery's: the battery read gets the wrong one,
    // and its own reply is left waiting.
    usb_.inspect([&] { device_->pendingReplies.push_back(hex("02 88 00 7C 01 1D 01")); });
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
        const int32_t nxt = openFirstBrick();
        ASSERT_GT(nxt, 0);
        const uint32_t sentSoFar = observe(&FakeUsb::Device::outTransfers);
        usb_.inspect([&] { device_->unplugAfterOutTransfers = sentSoFar + 3; });  // OPEN WRITE, 2 WRITEs
        EXPECT_EQ(writeBrickFile(nxt, "cut" + std::to_string(drop) + ".bin", patternBytes(500)).status,
                  NXT_ERR_LINK_LOST);
        usb_.inspect([&] {
            device_->unplugged = false;
            device_->unplugAfterOutTransfers = 0;
        });
    }
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    const std::vector<uint8_t> data = patternBytes(500);
    EXPECT_EQ(writeBrickFile(nxt, "whole.bin", data).status, NXT_OK);
    EXPECT_EQ(readBrickFile(nxt, "whole.bin").data, data);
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
