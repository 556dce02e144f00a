// The simulated bricks' runtime folder: its location, its trust check and its socket names.
#include "sim_runtime_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace nxtdriver {
namespace {

std::string envOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string simRuntimeDir() {
    if (std::string dir = envOrEmpty("NXT_SIM_DIR"); !dir.empty()) return dir;
    if (std::string runtime = envOrEmpty("XDG_RUNTIME_DIR"); !runtime.empty()) return runtime + "/nxt-sim";
    return "/tmp/nxt-sim-" + std::to_string(getuid());
}

bool isTrustedRuntimeDir(const std::string& dir) {
    struct stat info {};
    if (dir.empty() || lstat(dir.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

bool isSimAddress(std::string_view text) {
    return text.size() == 12 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
}

std::optional<SimSocket> parseSimSocketName(std::string_view fileName) {
    constexpr std::string_view kSuffix = ".sock";
    if (!endsWith(fileName, kSuffix)) return std::nullopt;
    const std::string_view stem = fileName.substr(0, fileName.size() - kSuffix.size());
    const size_t dash = stem.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view kind = stem.substr(0, dash);
    const std::string_view address = stem.substr(dash + 1);
    if (!isSimAddress(address)) return std::nullopt;

    SimSocket socket;
    socket.address = std::string(address);
    socket.fileName = std::string(fileName);
    if (kind == "usb") {
        socket.attachment = SimAttachment::Usb;
    } else if (kind == "bth") {
        socket.attachment = SimAttachment::Bluetooth;
    } else if (kind.size() == 4 && kind.substr(0, 3) == "com" && kind[3] >= '1' && kind[3] <= '8') {
        socket.attachment = SimAttachment::Serial;
        socket.comPort = kind[3] - '0';
    } else {
        return std::nullopt;
    }
    return socket;
}

std::string simSocketFileName(SimAttachment attachment, int comPort, std::string_view address) {
    std::string kind;
    switch (attachment) {
        case SimAttachment::Usb: kind = "usb"; break;
        case SimAttachment::Bluetooth: kind = "bth"; break;
        case SimAttachment::Serial: kind = "com" + std::to_string(comPort); break;
    }
    return kind + "-" + std::string(address) + ".sock";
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
        if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
        sockets.push_back(std::move(*socket));
    }
    closedir(folder);
    std::sort(sockets.begin(), sockets.end(),
              [](const SimSocket& a, const SimSocket& b) { return a.fileName < b.fileName; });
    return sockets;
}

}  // namespace nxtdriver
