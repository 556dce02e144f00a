// SPDX-License-Identifier: GPL-3.0-or-later
// A libFuzzer target over everything the driver reads from a brick: every reply decoder fed the
// input as one reply, then the driver's operations (and the link's direct commands on top of them)
// against a simulated brick whose replies the input spoils. Nothing a brick sends may crash, hang,
// read out of bounds or leak.
//
// For each telegram the transport takes one byte of the input, which picks what the driver gets:
// the brick's true reply, that reply with one byte changed (two more input bytes: where, what) or
// cut short (one more: its length), a reply made of input bytes (a length byte and the bytes), the
// reply to the telegram before (a stale or doubled reply), or a transport fault. Once the input is
// used up the brick answers truly, so every run ends as a healthy brick would let it. The driver's
// operations run as over USB and as over Bluetooth (where a READ may get one long reply).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "brick_link.h"
#include "io_map_commands.h"
#include "nxt_driver.h"
#include "sim_brick.h"
#include "system_commands.h"
#include "telegram.h"
#include "transport.h"

namespace {

using namespace nxtdriver;

class SpoiledBrickTransport final : public Transport {
public:
    SpoiledBrickTransport(std::span<const uint8_t> input, LinkKind link, nxtsim::Brick& brick)
        : input_(input), link_(link), brick_(brick) {}
    LinkKind linkKind() const override { return link_; }

    int32_t send(std::span<const uint8_t> telegram) override {
        if (telegram.empty() || telegram.size() > kMaxTelegramBytes) return NXT_ERR_INVALID_ARGUMENT;
        trueReply_ = brick_.handleTelegram(telegram);
        return NXT_OK;
    }
    int32_t receive(std::vector<uint8_t>& reply) override { return spoil(reply, kMaxTelegramBytes); }
    int32_t receiveLong(std::vector<uint8_t>& reply, size_t maxReplyBytes, bool* inStep,
                        const ReceiveProgress& arrived) override {
        if (link_ != LinkKind::Bluetooth)
            return Transport::receiveLong(reply, maxReplyBytes, inStep, arrived);
        const int32_t status = spoil(reply, maxReplyBytes);
        *inStep = status == NXT_OK;
        if (arrived) arrived(reply.size());
        return status;
    }

private:
    std::optional<uint8_t> next() {
        if (input_.empty()) return std::nullopt;
        const uint8_t byte = input_[0];
        input_ = input_.subspan(1);
        return byte;
    }

    int32_t spoil(std::vector<uint8_t>& reply, size_t maxReplyBytes) {
        if (!trueReply_) return NXT_ERR_TIMEOUT;  // the brick sends none: the driver waits in vain
        std::vector<uint8_t> chosen = *trueReply_;
        switch (next().value_or(0) % 8) {
            case 3:
                if (!chosen.empty()) chosen[next().value_or(0) % chosen.size()] = next().value_or(0);
                break;
            case 4:
                chosen.resize(next().value_or(0) % (chosen.size() + 1));
                break;
            case 5: {
                chosen.assign(next().value_or(0) % (kMaxTelegramBytes + 1), 0);
                for (uint8_t& byte : chosen) byte = next().value_or(0);
                break;
            }
            case 6:
                chosen = previousReply_;
                break;
            case 7:
                return NXT_ERR_IO;
            default:
                break;
        }
        previousReply_ = *trueReply_;
        if (chosen.size() > maxReplyBytes) return NXT_ERR_MALFORMED_REPLY;
        reply = std::move(chosen);
        return NXT_OK;
    }

    std::span<const uint8_t> input_;
    const LinkKind link_;
    nxtsim::Brick& brick_;
    std::optional<std::vector<uint8_t>> trueReply_;
    std::vector<uint8_t> previousReply_;
};

void decodeAsEveryReply(std::span<const uint8_t> reply) {
    syscmd::OpenReadReply openRead;
    syscmd::HandleReply handle;
    syscmd::ReadReply read;
    syscmd::WriteReply write;
    syscmd::FindReply find;
    syscmd::ModuleReply module;
    syscmd::FirmwareVersion version;
    syscmd::DeviceInfo info;
    uint8_t ioMap[syscmd::kMaxIoMapReadChunkBytes];
    syscmd::decodeOpenRead(reply, &openRead);
    syscmd::decodeOpenWrite(reply, &handle);
    syscmd::decodeClose(reply, &handle);
    const uint16_t requested = reply.size() > 4 ? reply[4] % (syscmd::kMaxReadChunkBytes + 1) : 0;
    if (syscmd::decodeRead(reply, requested, &read) == NXT_OK && read.data.size() != requested)
        __builtin_trap();
    syscmd::decodeWrite(reply, &write);
    syscmd::decodeDelete(reply);
    syscmd::decodeFind(reply, syscmd::kFindFirst, &find);
    syscmd::decodeFind(reply, syscmd::kFindNext, &find);
    syscmd::decodeModule(reply, syscmd::kRequestFirstModule, &module);
    syscmd::decodeModule(reply, syscmd::kRequestNextModule, &module);
    syscmd::decodeCloseModuleHandle(reply);
    syscmd::decodeFirmwareVersion(reply, &version);
    syscmd::decodeDeviceInfo(reply, &info);
    const uint16_t ioMapBytes = reply.size() > 7 ? reply[7] % (syscmd::kMaxIoMapReadChunkBytes + 1) : 0;
    syscmd::decodeReadIoMap(reply, reply.size() > 3 ? reply[3] : 0, ioMapBytes, ioMap);
    syscmd::decodeSetBrickName(reply);
}

void runDriverOperations(int32_t nxt) {
    int32_t status = 0;
    char name[NXT_NAME_BUFFER_SIZE];
    uint8_t address[8], signal[4], major, minor, firmwareMajor, firmwareMinor;
    uint32_t freeFlash = 0;
    nFANTOM100_iNXT_getDeviceInfo(nxt, name, address, signal, &freeFlash, &status);
    nFANTOM100_iNXT_getFirmwareVersion(nxt, &major, &minor, &firmwareMajor, &firmwareMinor, &status);
    const uint8_t battery[] = {0x0B};
    uint8_t response[64];
    nFANTOM100_iNXT_sendDirectCommand(nxt, 1, battery, sizeof battery, response, sizeof response, &status);

    const int32_t file = nFANTOM100_iNXT_createFile(nxt, "data.rdt", &status);
    const uint32_t sizeBytes = nFANTOM100_iFile_getSize(file, &status);
    nFANTOM100_iFile_openForRead(file, &status);
    std::vector<uint8_t> content(std::min<uint32_t>(sizeBytes, 4096));
    nFANTOM100_iFile_read(file, content.data(), static_cast<uint32_t>(content.size()), &status);
    nFANTOM100_iFile_close(file, &status);
    const uint8_t bytes[130] = {1, 2, 3};
    nFANTOM100_iFile_openForWrite(file, sizeof bytes, &status);
    nFANTOM100_iFile_write(file, bytes, sizeof bytes, &status);
    nFANTOM100_iFile_remove(file, &status);
    nFANTOM100_iNXT_destroyFile(nxt, file, &status);

    const int32_t files = nFANTOM100_iNXT_createFileIterator(nxt, "*.*", &status);
    for (int i = 0; status == NXT_OK && i < 200; ++i) {
        nFANTOM100_iFileIterator_getName(files, name, &status);
        nFANTOM100_iFileIterator_getSize(files, &status);
        nFANTOM100_iFileIterator_advance(files, &status);
    }
    nFANTOM100_iNXT_destroyFileIterator(nxt, files, &status);

    const int32_t modules = nFANTOM100_iNXT_createModuleIterator(nxt, "*.*", &status);
    for (int i = 0; status == NXT_OK && i < 50; ++i) {
        const int32_t module = nFANTOM100_iModuleIterator_getModule(modules, &status);
        uint8_t ioMap[200];
        nFANTOM100_iModule_readIOMap(module, 0, sizeof ioMap, ioMap, &status);
        nFANTOM100_iNXT_destroyModule(nxt, module, &status);
        nFANTOM100_iFileIterator_advance(modules, &status);
    }
    nFANTOM100_iNXT_destroyFileIterator(nxt, modules, &status);
    nFANTOM100_iNXT_setName(nxt, "Fuzzed", &status);
}

// The link reads values out of direct-command replies by position.
void runLinkCommands(BrickHandle brick) {
    getBatteryLevel(brick);
    keepAlive(brick);
    getMotorPower(brick, 0);
    getSensorValue(brick, 1);
    setMotorPower(brick, 2, 50);
    getCurrentProgramName(brick);
    getInputValues(brick, 0);
    readI2cRegisters(brick, 3, 0x02, 0x42, 8);
    getBrickName(brick);
    getVersionText(brick);
    getFreeFlash(brick);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    decodeAsEveryReply(input);
    (void)checkReplyHead(input, input.size() > 1 ? input[1] : 0);

    // Three times over the same input: the driver's operations as over USB and as over
    // Bluetooth, then the link's commands; each time on a brick of its own.
    for (int round = 0; round < 3; ++round) {
        nxtsim::BrickConfig config;
        config.attachment = round == 1 ? nxtsim::Attachment::Bluetooth : nxtsim::Attachment::Usb;
        nxtsim::Brick brick(config);
        brick.addFile("data.rdt", std::vector<uint8_t>(300, 0x5A));
        brick.addFile("a.rso", std::vector<uint8_t>(20, 0x11));
        sdk_init();
        int32_t status = 0;
        const LinkKind link = round == 1 ? LinkKind::Bluetooth : LinkKind::Usb;
        const int32_t nxt =
            openBrickOnTransport(std::make_unique<SpoiledBrickTransport>(input, link, brick), &status);
        if (nxt > 0) round < 2 ? runDriverOperations(nxt) : runLinkCommands(nxt);
        sdk_close();
    }
    return 0;
}
