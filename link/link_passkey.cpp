// The Bluetooth passkey setting, guarded by a mutex because connectBrick may read it while the
// user's file is being taken, and its file under the user's configuration folder.
#include "link_passkey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

std::string passkeyFilePath() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is to be ignored, as the XDG base directory rules say.
    if (configHome != nullptr && configHome[0] == '/') {
        return std::string(configHome) + "/quarvel/bluetooth-passkey";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return {};
    return std::string(home) + "/.config/quarvel/bluetooth-passkey";
}

// The first few bytes of a regular file; nothing for anything else. O_NONBLOCK keeps a FIFO
// placed at the path from blocking start-up.
std::string readSmallRegularFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {};
    std::string content;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char bytes[16];
        const ssize_t count = read(fd, bytes, sizeof bytes);
        if (count > 0) content.assign(bytes, static_cast<size_t>(count));
    }
    close(fd);
    return content;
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

namespace linkdetail {

void loadBluetoothPasskeyFile() {
    const std::string path = passkeyFilePath();
    if (path.empty()) return;
    std::string line = readSmallRegularFile(path);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    setBluetoothPasskey(line);
}

}  // namespace linkdetail
