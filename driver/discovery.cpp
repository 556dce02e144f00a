// SPDX-License-Identifier: GPL-3.0-or-later
// Brick discovery in its fixed order, the resource names, opening a resource and pairing.
#include "discovery.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "bluetooth.h"
#include "nxt_driver.h"
#include "sim_runtime_dir.h"

namespace nxtdriver {
namespace {

// Gathers Resource records from USB, serial device files, Bluetooth and the simulator's sockets,
// then turns a record into an open transport or a pairing. searchForBricks fills one BrickSearch
// through the add functions in turn. A record from that list, or one rebuilt from its name by
// bluetoothResourceFromName, goes to openResourceTransport or pairWithResource, which branch on
// its kind. The add functions share the BrickSearch: addUsbBricks stores the USB context and the
// numbered USB entries that addFirmwareUpdateDevices reads, so it has to run first.
constexpr int kSerialPortCount = 8;
// The simulator's pairing frame (docs/sim-socket-contract.md): FE 'P' <passkey>, answered by
// FE 'P' <kPairingAccepted | kPairingRefused>.
constexpr uint8_t kPairingFrameTag = 0xFE;
constexpr uint8_t kPairingFrameKind = 'P';
// Another value in the third byte counts as a refusal in pairWithSimulator, not just the refused
// code.
constexpr uint8_t kPairingAccepted = 0;
// Tag, kind and result: one byte each.
constexpr size_t kPairingReplyBytes = 3;

// A variable that is set but empty counts as unset; otherwise the bare port number would become
// the path.
std::string rfcommPrefix() {
    const char* prefix = std::getenv("NXT_RFCOMM_PREFIX");
    return prefix && *prefix ? std::string(prefix) : std::string("/dev/rfcomm");
}

// The kernel's folder of ttys, where each bound rfcomm tty shows the Bluetooth address it stands
// for (`address`); NXT_TTY_CLASS_DIR stands in for it in tests.
std::string ttyClassDir() {
    const char* dir = std::getenv("NXT_TTY_CLASS_DIR");
    return dir && *dir ? std::string(dir) : std::string("/sys/class/tty");
}

// The name of a Bluetooth brick's record of leftover handles: "bt-" and its address's 12 hex
// digits in capitals, whichever way it is reached. Empty for anything that is no address.
std::string bluetoothBrickKey(const std::string& address) {
    std::string key = "bt-";
    for (size_t i = 0; i < address.size(); ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        if (i % 3 == 2) {
            if (c != ':') return {};
            continue;
        }
        if (!std::isxdigit(c)) return {};
        key += static_cast<char>(std::toupper(c));
    }
    return address.size() == 17 ? key : std::string();
}

// The record name of the brick a bound rfcomm tty stands for, as the kernel shows it without a
// connection; empty when it shows none (no rfcomm tty, or not bound).
std::string boundTtyBrickKey(const std::string& ttyPath) {
    const std::string name = ttyPath.substr(ttyPath.rfind('/') + 1);
    std::ifstream shown(ttyClassDir() + "/" + name + "/address");
    std::string address;
    if (!shown || !std::getline(shown, address)) return {};
    return bluetoothBrickKey(address);
}

// stat follows symbolic links, so a link to a device counts while a dangling one does not. A path
// that cannot be examined for another reason also counts as absent.
bool exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

std::string simSocketPath(const std::string& dir, const SimSocket& socket) {
    return dir + "/" + socket.fileName;
}

// A short name for a path, fit for a file name (FNV-1a, 64 bits, in hex).
std::string pathDigest(const std::string& path) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : path) hash = (hash ^ c) * 1099511628211ull;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (int shift = 60; shift >= 0; shift -= 4) text += kDigits[(hash >> shift) & 0xF];
    return text;
}

Resource simResource(const std::string& dir, const SimSocket& socket) {
    Resource resource;
    resource.path = simSocketPath(dir, socket);
    resource.connectionKey = "sim:" + resource.path;
    // Two simulators of the same address in different folders are different bricks.
    resource.brickKey = "sim-" + pathDigest(resource.path);
    switch (socket.attachment) {
        case SimAttachment::Usb:
            resource.kind = ResourceKind::SimUsb;
            resource.name = "USB::SIM::" + socket.address;
            break;
        case SimAttachment::Serial:
            resource.kind = ResourceKind::SimSerial;
            resource.name = "COM" + std::to_string(socket.comPort) + "::SIM::" + socket.address;
            break;
        case SimAttachment::Bluetooth:
            resource.kind = ResourceKind::SimBluetooth;
            resource.name = "BTH::SIM::" + socket.address;
            resource.paired = hasSimMark(resource.path, SimMark::Paired);
            break;
        case SimAttachment::FirmwareUpdate:
            resource.kind = ResourceKind::SimFirmwareUpdate;
            resource.name = "USB::SIM::" + socket.address + "::FIRMWARE-UPDATE";
            break;
    }
    return resource;
}

void addUsbBricks(BrickSearch& search, const std::shared_ptr<UsbContext>& usb) {
    search.usb = usb;
    if (!search.usb) return;
    int index = 0;
    for (const UsbBrick& brick : findUsbBricks(*search.usb)) {
        Resource resource;
        resource.kind = ResourceKind::Usb;
        resource.name = "USB" + std::to_string(index++) + "::0X0694::0X0002::" + brick.serial + "::RAW";
        resource.usbBusNumber = brick.busNumber;
        resource.usbDeviceAddress = brick.deviceAddress;
        resource.connectionKey =
            "usb:" + std::to_string(brick.busNumber) + "." + std::to_string(brick.deviceAddress);
        // The serial number (the brick's Bluetooth address) survives a replug, which gives the
        // brick a new device address: the handles a pulled cable left taken are found again.
        // It names the brick's handle record on disk too, so it is used only in its own form.
        if (isSimAddress(brick.serial)) resource.brickKey = "usb-" + brick.serial;
        search.resources.push_back(std::move(resource));
    }
}

// After every brick that can be opened, so that none of those is passed over for one in
// firmware-update mode; the simulated ones last.
void addFirmwareUpdateDevices(BrickSearch& search) {
    int index = 0;
    for (const Resource& resource : search.resources) index += resource.kind == ResourceKind::Usb ? 1 : 0;
    if (search.usb) {
        for (const UsbDeviceAddress& device : findFirmwareUpdateDevices(*search.usb)) {
            Resource resource;
            resource.kind = ResourceKind::UsbFirmwareUpdate;
            resource.name = "USB" + std::to_string(index++) + "::0X03EB::0X6124::FIRMWARE-UPDATE";
            resource.usbBusNumber = device.busNumber;
            resource.usbDeviceAddress = device.deviceAddress;
            resource.connectionKey =
                "usb:" + std::to_string(device.busNumber) + "." + std::to_string(device.deviceAddress);
            search.resources.push_back(std::move(resource));
        }
    }
    const std::string dir = simRuntimeDir();
    for (const SimSocket& socket : listSimSockets(dir))
        if (socket.attachment == SimAttachment::FirmwareUpdate)
            search.resources.push_back(simResource(dir, socket));
}

void addSerialPorts(BrickSearch& search) {
    const std::string prefix = rfcommPrefix();
    for (int port = 1; port <= kSerialPortCount; ++port) {
        const std::string path = prefix + std::to_string(port - 1);
        if (!exists(path)) continue;
        Resource resource;
        resource.kind = ResourceKind::Serial;
        resource.name = "COM" + std::to_string(port) + "::" + path;
        resource.path = path;
        resource.connectionKey = "tty:" + path;
        // The same brick reached by its address keeps the same record.
        resource.brickKey = boundTtyBrickKey(path);
        search.resources.push_back(std::move(resource));
    }
}

Resource realBluetoothResource(const std::string& address, const std::string& alias, bool paired) {
    Resource resource;
    resource.paired = paired;
    resource.kind = ResourceKind::Bluetooth;
    resource.name = "BTH::" + address + "::" + alias;
    resource.btAddress = address;
    resource.connectionKey = "bt:" + address;
    resource.brickKey = bluetoothBrickKey(address);
    return resource;
}

void addBluetoothBricks(BrickSearch& search, uint32_t timeoutMs) {
    for (const bluetooth::FoundBrick& brick : bluetooth::searchBricks(timeoutMs)) {
        search.resources.push_back(realBluetoothResource(brick.address, brick.alias, brick.paired));
    }
}

void addSimulatedBricks(BrickSearch& search, bool includeBluetooth) {
    const std::string dir = simRuntimeDir();
    for (const SimSocket& socket : listSimSockets(dir)) {
        if (socket.attachment == SimAttachment::Bluetooth && !includeBluetooth) continue;
        if (socket.attachment == SimAttachment::FirmwareUpdate) continue;  // listed last
        search.resources.push_back(simResource(dir, socket));
    }
}

// "AA:BB:CC:DD:EE:FF" with hex digits of either case.
bool isBluetoothAddress(const std::string& text) {
    // Six pairs of digits and five colons make 17 characters.
    if (text.size() != 17) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Groups of three: indices 2, 5, 8, 11 and 14 must be colons, the rest hex digits.
        if (i % 3 == 2) {
            if (c != ':') return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

}  // namespace

int32_t checkSimSocket(const Resource& resource) {
    const std::string dir = simRuntimeDir();
    if (!isTrustedRuntimeDir(dir)) return NXT_ERR_OPEN_FAILED;
    if (resource.path.compare(0, dir.size() + 1, dir + "/") != 0) return NXT_ERR_OPEN_FAILED;
    struct stat info {};
    if (lstat(resource.path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return NXT_ERR_OPEN_FAILED;
    if (hasSimMark(resource.path, SimMark::Held)) return NXT_ERR_DEVICE_BUSY;
    return NXT_OK;
}

bool isFirmwareUpdateResource(const Resource& resource) {
    return resource.kind == ResourceKind::UsbFirmwareUpdate ||
           resource.kind == ResourceKind::SimFirmwareUpdate;
}

namespace {

// A pairing is answered once the user has typed the passkey on the brick's buttons (about five
// seconds for four digits); BlueZ gives a user a minute at most, and so does this wait. A brick
// that runs a program never answers.
constexpr int kSimPairingReplyTimeoutMs = 60000;

int32_t pairWithSimulator(const Resource& resource, const std::string& passkey) {
    if (int32_t status = checkSimSocket(resource); status != NXT_OK) return status;
    int32_t status = NXT_OK;
    std::unique_ptr<Transport> transport =
        openUnixSocketTransport(resource.path, kSimPairingReplyTimeoutMs, &status);
    if (!transport) return status;
    std::vector<uint8_t> request = {kPairingFrameTag, kPairingFrameKind};
    request.insert(request.end(), passkey.begin(), passkey.end());
    std::vector<uint8_t> reply;
    status = transport->send(request);
    if (status == NXT_OK) status = transport->receive(reply);
    if (status == NXT_ERR_TIMEOUT) return NXT_ERR_BT_AUTH_TIMEOUT;
    if (status != NXT_OK) return status;
    if (reply.size() != kPairingReplyBytes || reply[0] != kPairingFrameTag || reply[1] != kPairingFrameKind) {
        return NXT_ERR_MALFORMED_REPLY;
    }
    return reply[2] == kPairingAccepted ? NXT_OK : NXT_ERR_BT_AUTH_FAILED;
}

}  // namespace

// The steps run one after another, so the Bluetooth search adds its time to the whole call. A
// source that finds nothing leaves the list as it is; no status is reported for it.
BrickSearch searchForBricks(const std::shared_ptr<UsbContext>& usb, bool includeBluetooth,
                            uint32_t bluetoothTimeoutMs) {
    BrickSearch search;
    addUsbBricks(search, usb);
    addSerialPorts(search);
    if (includeBluetooth) addBluetoothBricks(search, bluetoothTimeoutMs);
    addSimulatedBricks(search, includeBluetooth);
    addFirmwareUpdateDevices(search);
    return search;
}

std::optional<Resource> bluetoothResourceFromName(const std::string& resourceName) {
    const std::string simPrefix = "BTH::SIM::";
    if (resourceName.compare(0, simPrefix.size(), simPrefix) == 0) {
        const std::string address = resourceName.substr(simPrefix.size());
        if (!isSimAddress(address)) return std::nullopt;
        SimSocket socket;
        socket.attachment = SimAttachment::Bluetooth;
        socket.address = address;
        socket.fileName = simSocketFileName(SimAttachment::Bluetooth, 0, address);
        return simResource(simRuntimeDir(), socket);
    }
    const std::string realPrefix = "BTH::";
    if (resourceName.compare(0, realPrefix.size(), realPrefix) != 0) return std::nullopt;
    const std::string rest = resourceName.substr(realPrefix.size());
    const std::string address = rest.substr(0, rest.find("::"));
    if (!isBluetoothAddress(address)) return std::nullopt;
    const size_t aliasStart = rest.find("::");
    const std::string alias = aliasStart == std::string::npos ? "" : rest.substr(aliasStart + 2);
    return realBluetoothResource(address, alias, false);
}

std::unique_ptr<Transport> openResourceTransport(const Resource& resource,
                                                 const std::shared_ptr<UsbContext>& usb, int32_t* status) {
    switch (resource.kind) {
        case ResourceKind::Usb:
            if (!usb) {
                *status = NXT_ERR_OPEN_FAILED;
                return nullptr;
            }
            return openUsbTransport(usb, resource.usbBusNumber, resource.usbDeviceAddress, kUsbReplyTimeoutMs,
                                    status);
        case ResourceKind::Serial:
            return openSerialTransport(resource.path, kStreamReplyTimeoutMs, kBluetoothTurnaroundMs, status);
        case ResourceKind::Bluetooth: {
            const int fd = bluetooth::connectRfcomm(resource.btAddress, kRfcommConnectTimeoutMs, status);
            if (fd < 0) {
                if (*status == NXT_OK) *status = NXT_ERR_BT_FAILED;
                return nullptr;
            }
            return makeStreamTransport(fd, kStreamReplyTimeoutMs, kBluetoothTurnaroundMs,
                                       LinkKind::Bluetooth);
        }
        case ResourceKind::SimUsb:
        case ResourceKind::SimSerial:
        case ResourceKind::SimBluetooth:
            if (int32_t check = checkSimSocket(resource); check != NXT_OK) {
                *status = check;
                return nullptr;
            }
            return openUnixSocketTransport(
                resource.path, kStreamReplyTimeoutMs, status,
                resource.kind == ResourceKind::SimUsb ? LinkKind::Usb : LinkKind::Bluetooth);
        case ResourceKind::UsbFirmwareUpdate:
        case ResourceKind::SimFirmwareUpdate:
            *status = NXT_ERR_FIRMWARE_UPDATE_MODE;
            return nullptr;
    }
    *status = NXT_ERR_OPEN_FAILED;
    return nullptr;
}

int32_t pairWithResource(const Resource& resource, const std::string& passkey) {
    // Checked before the kind, so a bad passkey is reported as such even for a resource that
    // cannot be paired. The limit counts bytes, not characters.
    if (passkey.empty() || passkey.size() > bluetooth::kMaxPasskeyBytes) return NXT_ERR_BT_INVALID_PASSKEY;
    if (resource.kind == ResourceKind::SimBluetooth) return pairWithSimulator(resource, passkey);
    if (resource.kind == ResourceKind::Bluetooth) return bluetooth::pairBrick(resource.btAddress, passkey);
    return NXT_ERR_INVALID_ARGUMENT;
}

}  // namespace nxtdriver
