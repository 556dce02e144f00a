// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated bricks' runtime folder: its location, its trust check and its socket names.
#include "sim_runtime_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace nxtdriver {
namespace {

// The names of docs/sim-socket-contract.md, the same in sim/runtime_dir.cpp.
constexpr const char* kSimDirEnv = "NXT_SIM_DIR";
constexpr const char* kSimDirName = "nxt-sim";
constexpr const char* kSimFallbackDirPrefix = "/tmp/nxt-sim-";
constexpr std::string_view kUsbSocketKind = "usb";
constexpr std::string_view kSerialSocketKind = "com";
constexpr std::string_view kBluetoothSocketKind = "bth";
constexpr std::string_view kSocketSuffix = ".sock";
// The two mark suffixes take the place of ".sock", so a mark shares its socket's kind and address.
constexpr std::string_view kHeldMarkSuffix = ".held";
constexpr std::string_view kPairedMarkSuffix = ".paired";
constexpr std::string_view kBootRomSocketKind = "samba";

// An unset variable and one set to nothing give the same result, so simRuntimeDir moves on to its
// next choice in both cases.
std::string envOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The size is compared first because the subtraction would wrap round for a text shorter than the
// suffix, and substr would then throw.
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string simRuntimeDir() {
    if (std::string dir = envOrEmpty(kSimDirEnv); !dir.empty()) return dir;
    if (std::string runtime = envOrEmpty("XDG_RUNTIME_DIR"); !runtime.empty())
        return runtime + "/" + kSimDirName;
    // The user ID in the name keeps the folders of different users apart, since /tmp is shared by
    // all of them.
    return kSimFallbackDirPrefix + std::to_string(getuid());
}

namespace {

// A folder that no one but this user and root can rename or replace entries of. Others may write
// in it only when the sticky bit keeps them to their own entries, as in /tmp.
bool isSafeAncestor(const struct stat& info) {
    if (!S_ISDIR(info.st_mode)) return false;
    if (info.st_uid != 0 && info.st_uid != getuid()) return false;
    // Mode 0755 passes and so does 1777, thanks to its sticky bit; 0775 and 0777 without that bit
    // fail.
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0;
}

// Every folder from the root down to the one holding `dir`, the links on the way resolved.
bool ancestorsAreSafe(const std::string& dir) {
    const size_t slash = dir.find_last_of('/');
    // "nxt-sim" gives ".", "/nxt-sim" gives "/", and "/run/user/1000/nxt-sim" gives
    // "/run/user/1000".
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    // The result is absolute and free of links, so cutting it at each slash visits the real
    // parents and is sure to end at "/". realpath allocates the buffer, which is freed once
    // copied.
    char* resolved = realpath(parent.c_str(), nullptr);
    if (!resolved) return false;
    std::string path = resolved;
    std::free(resolved);
    for (;;) {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0 || !isSafeAncestor(info)) return false;
        if (path == "/") return true;
        const size_t up = path.find_last_of('/');
        // From "/run" the last slash is at 0, and cutting there would leave an empty path that
        // stat refuses; the root is put in its place so that it is checked too.
        path = up == 0 ? "/" : path.substr(0, up);
    }
}

}  // namespace

bool isTrustedRuntimeDir(const std::string& dir) {
    struct stat info {};
    // lstat looks at the entry itself, so a symlink to a folder fails the S_ISDIR test below.
    if (dir.empty() || lstat(dir.c_str(), &info) != 0) return false;
    // No permission bit may be set for group or others: 0700 passes, while 0750 leaves 050 and
    // fails.
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) return false;
    return ancestorsAreSafe(dir);
}

bool isSimAddress(std::string_view text) {
    return text.size() == 12 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
}

// Works from the outside in: suffix, address, then kind. "com3-0016530A757B.sock" loses ".sock",
// splits at the dash into "com3" and the address, and yields Serial with port 3. A name that fails
// at one step gives nullopt.
std::optional<SimSocket> parseSimSocketName(std::string_view fileName) {
    if (!endsWith(fileName, kSocketSuffix)) return std::nullopt;
    const std::string_view stem = fileName.substr(0, fileName.size() - kSocketSuffix.size());
    // The first dash splits the name; a second one would land in the address, where isSimAddress
    // refuses it.
    const size_t dash = stem.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view kind = stem.substr(0, dash);
    const std::string_view address = stem.substr(dash + 1);
    if (!isSimAddress(address)) return std::nullopt;

    SimSocket socket;
    socket.address = std::string(address);
    socket.fileName = std::string(fileName);
    if (kind == kUsbSocketKind) {
        socket.attachment = SimAttachment::Usb;
    } else if (kind == kBluetoothSocketKind) {
        socket.attachment = SimAttachment::Bluetooth;
    } else if (kind == kBootRomSocketKind) {
        socket.attachment = SimAttachment::FirmwareUpdate;
    } else if (kind.size() == kSerialSocketKind.size() + 1 && kind.starts_with(kSerialSocketKind) &&
               kind.back() >= '1' && kind.back() <= '8') {
        socket.attachment = SimAttachment::Serial;
        // The size test above leaves room for one digit only, so "com10" is refused, and '3' - '0'
        // gives 3.
        socket.comPort = kind.back() - '0';
    } else {
        return std::nullopt;
    }
    return socket;
}

// The reverse of parseSimSocketName, but without its checks: the caller must pass a port from 1 to
// 8 and a valid address for the name to parse again. comPort counts for Serial only.
std::string simSocketFileName(SimAttachment attachment, int comPort, std::string_view address) {
    std::string kind;
    switch (attachment) {
        case SimAttachment::Usb:
            kind = kUsbSocketKind;
            break;
        case SimAttachment::Bluetooth:
            kind = kBluetoothSocketKind;
            break;
        case SimAttachment::Serial:
            kind = std::string(kSerialSocketKind) + std::to_string(comPort);
            break;
        case SimAttachment::FirmwareUpdate:
            kind = kBootRomSocketKind;
            break;
    }
    return kind + "-" + std::string(address) + std::string(kSocketSuffix);
}

std::vector<SimSocket> listSimSockets(const std::string& dir) {
    std::vector<SimSocket> sockets;
    if (!isTrustedRuntimeDir(dir)) return sockets;
    DIR* folder = opendir(dir.c_str());
    if (!folder) return sockets;
    while (const dirent* entry = readdir(folder)) {
        std::optional<SimSocket> socket = parseSimSocketName(entry->d_name);
        if (!socket) continue;
        struct stat info {};
        const std::string path = dir + "/" + entry->d_name;
        // A name alone proves nothing: a plain file or a link with a fitting name is passed over,
        // as is an entry that vanished since readdir returned it.
        if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
        sockets.push_back(std::move(*socket));
    }
    closedir(folder);
    // readdir promises no order; sorting by name makes the list the same from one call to the
    // next.
    std::sort(sockets.begin(), sockets.end(),
              [](const SimSocket& a, const SimSocket& b) { return a.fileName < b.fileName; });
    return sockets;
}

// For a path ending in "usb-0016530A757B.sock" and SimMark::Held, this looks for
// "usb-0016530A757B.held" in the same folder.
bool hasSimMark(const std::string& socketPath, SimMark mark) {
    if (!endsWith(socketPath, kSocketSuffix)) return false;
    const std::string path = socketPath.substr(0, socketPath.size() - kSocketSuffix.size()) +
                             std::string(mark == SimMark::Held ? kHeldMarkSuffix : kPairedMarkSuffix);
    struct stat info {};
    // Only the entry's existence counts, not its type or content; a failing lstat reads as no
    // mark, whatever the cause.
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace nxtdriver
