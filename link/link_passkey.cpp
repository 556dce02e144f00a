// SPDX-License-Identifier: GPL-3.0-or-later
// The Bluetooth passkey setting, guarded by a mutex because connectBrick may read it while the
// user's file is being taken, and its file under the user's configuration folder.
#include "link_passkey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "detail/passkey_file.h"

namespace {

std::mutex passkeyMutex;
std::string currentPasskey = "6093";

bool isFourDigits(const std::string& text) {
    return text.size() == 4 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string bluetoothPasskeyFilePath() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is to be ignored, as the XDG base directory rules say.
    if (configHome != nullptr && configHome[0] == '/') {
        return std::string(configHome) + "/quarvel/bluetooth-passkey";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return {};
    return std::string(home) + "/.config/quarvel/bluetooth-passkey";
}

namespace {

// Whether the passkey was last taken from a file that other users may read.
bool passkeyFileExposed = false;

// The first few bytes of a regular file; nothing for anything else. O_NONBLOCK keeps a FIFO
// placed at the path from blocking start-up. *othersMayRead: the group or everyone may read it.
std::string readSmallRegularFile(const std::string& path, bool* othersMayRead) {
    *othersMayRead = false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {};
    std::string content;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        *othersMayRead = (info.st_mode & (S_IRGRP | S_IROTH)) != 0;
        char bytes[16];
        const ssize_t count = read(fd, bytes, sizeof bytes);
        if (count > 0) content.assign(bytes, static_cast<size_t>(count));
    }
    close(fd);
    return content;
}

// The whole file or nothing: a temporary file of mode 0600 beside it, renamed over it.
bool writePasskeyFile(const std::string& path, const std::string& passkey) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = path.substr(0, slash);
    const std::string configFolder = folder.substr(0, folder.find_last_of('/'));
    mkdir(configFolder.c_str(), 0700);  // ~/.config, when it is missing
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    const std::string temporary = path + ".new";
    unlink(temporary.c_str());  // a leftover of an earlier attempt
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string line = passkey + "\n";
    const bool written =
        write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && fsync(fd) == 0;
    if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string bluetoothPasskey() {
    std::lock_guard<std::mutex> lock(passkeyMutex);
    return currentPasskey;
}

bool setBluetoothPasskey(const std::string& passkey) {
    if (!isFourDigits(passkey)) return false;
    std::lock_guard<std::mutex> lock(passkeyMutex);
    currentPasskey = passkey;
    return true;
}

bool storeBluetoothPasskey(const std::string& passkey) {
    if (!isFourDigits(passkey)) return false;
    const std::string path = bluetoothPasskeyFilePath();
    if (path.empty() || !writePasskeyFile(path, passkey)) return false;
    {
        std::lock_guard<std::mutex> lock(passkeyMutex);
        passkeyFileExposed = false;  // written anew, mode 0600
    }
    return setBluetoothPasskey(passkey);
}

bool bluetoothPasskeyFileReadableByOthers() {
    std::lock_guard<std::mutex> lock(passkeyMutex);
    return passkeyFileExposed;
}

namespace linkdetail {

void loadBluetoothPasskeyFile() {
    const std::string path = bluetoothPasskeyFilePath();
    if (path.empty()) return;
    bool othersMayRead = false;
    std::string line = readSmallRegularFile(path, &othersMayRead);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    const bool taken = setBluetoothPasskey(line);
    {
        std::lock_guard<std::mutex> lock(passkeyMutex);
        passkeyFileExposed = taken && othersMayRead;
    }
    // Still used: refusing it would pair with another passkey than the one the user chose.
    if (taken && othersMayRead)
        std::fprintf(stderr, "quarvel: %s can be read by other users; make it private: chmod 600 %s\n",
                     path.c_str(), path.c_str());
}

}  // namespace linkdetail
