// A libFuzzer target over everything the driver reads from a brick: every reply decoder fed the
// input as one reply, then the driver's operations (and the link's direct commands and searches
// on top of them) run against a transport that answers each telegram with the next piece of the
// input. Nothing a brick sends may crash, hang, read out of bounds or leak.
//
// Input layout for the transport: a length byte and that many reply bytes, again and again; a
// length byte of 0xFF is a transport fault instead of a reply, and the input's end is a brick that
// stopped answering. The driver's operations run twice, once as over USB and once as over
// Bluetooth, where a long reply (a READ of more than one telegram's worth) takes a 2-byte length
// and that many bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "brick_link.h"
#include "io_map_commands.h"
#include "nxt_driver.h"
#include "system_commands.h"
#include "telegram.h"
#include "transport.h"

namespace {

using namespace nxtdriver;

class FuzzedTransport final : public Transport {
public:
    FuzzedTransport(std::span<const uint8_t> input, LinkKind link) : input_(input), link_(link) {}
    LinkKind linkKind() const override { return link_; }
    int32_t send(std::span<const uint8_t> telegram) override {
        return telegram.empty() || telegram.size() > kMaxTelegramBytes ? NXT_ERR_INVALID_ARGUMENT : NXT_OK;
    }
    int32_t receive(std::vector<uint8_t>& reply) override {
        if (input_.empty()) return NXT_ERR_TIMEOUT;
        const uint8_t length = input_[0];
        input_ = input_.subspan(1);
        if (length == 0xFF) return NXT_ERR_IO;
        const size_t taken = std::min<size_t>(length % (kMaxTelegramBytes + 1), input_.size());
        reply.assign(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(taken));
        input_ = input_.subspan(taken);
        return NXT_OK;
    }

    int32_t receiveLong(std::vector<uint8_t>& reply, size_t maxReplyBytes, bool* inStep) override {
        if (link_ != LinkKind::Bluetooth) return Transport::receiveLong(reply, maxReplyBytes, inStep);
        *inStep = false;
        if (input_.size() < 2) return NXT_ERR_TIMEOUT;
        const size_t length = input_[0] | (input_[1] << 8);
        input_ = input_.subspan(2);
        if (length > maxReplyBytes) {
            *inStep = length % 2 == 0;  // either outcome of a reply that promised too much
            return NXT_ERR_MALFORMED_REPLY;
        }
        const size_t taken = std::min(length, input_.size());
        reply.assign(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(taken));
        input_ = input_.subspan(taken);
        return taken == length ? NXT_OK : NXT_ERR_TIMEOUT;
    }

private:
    std::span<const uint8_t> input_;
    const LinkKind link_;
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
    if (syscmd::decodeRead(reply, requested, &read) == NXT_OK && read.data.size() != requested) __builtin_trap();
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

    // Three times over the same replies: the driver's operations as over USB and as over
    // Bluetooth, then the link's commands.
    for (int round = 0; round < 3; ++round) {
        sdk_init();
        int32_t status = 0;
        const LinkKind link = round == 1 ? LinkKind::Bluetooth : LinkKind::Usb;
        const int32_t nxt = openBrickOnTransport(std::make_unique<FuzzedTransport>(input, link), &status);
        if (nxt > 0) round < 2 ? runDriverOperations(nxt) : runLinkCommands(nxt);
        sdk_close();
    }
    return 0;
}
