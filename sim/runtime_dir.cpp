// SPDX-License-Identifier: GPL-3.0-or-later
// Where simulated bricks are found and what their sockets are called. The folder is trusted only
// when it is a real directory of this user that no one else may enter, since the driver connects
// to whatever socket it finds there. docs/sim-socket-contract.md is the contract with the driver.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim_server.h"

namespace nxtsim {

namespace {

// The names of docs/sim-socket-contract.md, the same in the driver.
constexpr const char* kSimDirEnv = "NXT_SIM_DIR";
constexpr const char* kSimDirName = "nxt-sim";
constexpr const char* kSimFallbackDirPrefix = "/tmp/nxt-sim-";
constexpr const char* kUsbSocketKind = "usb";
constexpr const char* kSerialSocketKind = "com";
constexpr const char* kBluetoothSocketKind = "bth";
constexpr const char* kSocketSuffix = ".sock";
constexpr const char* kHeldMarkSuffix = ".held";
constexpr const char* kPairedMarkSuffix = ".paired";
constexpr const char* kBootRomSocketKind = "samba";

}  // namespace

std::string defaultRuntimeDir() {
    if (const char* dir = std::getenv(kSimDirEnv); dir && *dir) return dir;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/" + kSimDirName;
    return kSimFallbackDirPrefix + std::to_string(getuid());
}

bool prepareRuntimeDir(const std::string& dir, std::string* error) {
    auto fail = [&](const std::string& reason) {
        if (error) *error = dir + ": " + reason;
        return false;
    };
    if (dir.empty()) return fail("no folder given");
    if (mkdir(dir.c_str(), 0700) == 0) {
        // The umask may have taken bits away; the mode must be exactly 0700 either way.
        if (chmod(dir.c_str(), 0700) != 0) return fail(std::strerror(errno));
        return true;
    }
    if (errno != EEXIST) return fail(std::strerror(errno));
    struct stat info {};
    if (lstat(dir.c_str(), &info) != 0) return fail(std::strerror(errno));
    if (!S_ISDIR(info.st_mode)) return fail("not a directory");
    if (info.st_uid != geteuid()) return fail("belongs to another user");
    if (info.st_mode & 077) return fail("open to other users (mode must be 0700)");
    return true;
}

namespace {

std::string addressDigits(const BrickConfig& config) {
    char address[13];
    std::snprintf(address, sizeof address, "%02X%02X%02X%02X%02X%02X", config.btAddress[0],
                  config.btAddress[1], config.btAddress[2], config.btAddress[3], config.btAddress[4],
                  config.btAddress[5]);
    return address;
}

}  // namespace

std::string socketFileName(const BrickConfig& config) {
    const std::string address = addressDigits(config);
    switch (config.attachment) {
        case Attachment::Usb:
            return std::string(kUsbSocketKind) + "-" + address + kSocketSuffix;
        case Attachment::Serial:
            return kSerialSocketKind + std::to_string(config.comPort) + "-" + address + kSocketSuffix;
        case Attachment::Bluetooth:
            return std::string(kBluetoothSocketKind) + "-" + address + kSocketSuffix;
    }
    return {};
}

std::string bootRomSocketFileName(const BrickConfig& config) {
    return std::string(kBootRomSocketKind) + "-" + addressDigits(config) + kSocketSuffix;
}

}  // namespace nxtsim

namespace nxtsim {

std::string markPath(const std::string& socketPath, Mark mark) {
    const std::string suffix = kSocketSuffix;
    std::string stem = socketPath;
    if (stem.size() >= suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
        stem.resize(stem.size() - suffix.size());
    return stem + (mark == Mark::Held ? kHeldMarkSuffix : kPairedMarkSuffix);
}

}  // namespace nxtsim
