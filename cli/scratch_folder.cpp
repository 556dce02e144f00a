// SPDX-License-Identifier: GPL-3.0-or-later
// The scratch folder and the copies between it and the standard streams, through plain
// descriptors so that binary bytes pass unchanged.
#include "scratch_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// How long a wait on stdin goes before it looks whether it is to stop.
constexpr int kStopCheckMs = 200;

}  // namespace

std::optional<ScratchFolder> ScratchFolder::create(std::string* error) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/quarvel-cli.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        *error =
            "no temporary folder in " + pattern.substr(0, pattern.rfind('/')) + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return ScratchFolder(buffer.data());
}

ScratchFolder::~ScratchFolder() {
    if (path_.empty()) return;
    // Only files of our own are in it; nothing below a second level is ever made.
    if (DIR* folder = opendir(path_.c_str())) {
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") unlink((path_ + "/" + name).c_str());
        }
        closedir(folder);
    }
    rmdir(path_.c_str());
}

bool copyFileToStream(const std::string& path, std::ostream& out, std::string* error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    char chunk[65536];
    while (true) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = std::strerror(errno);
            close(fd);
            return false;
        }
        if (got == 0) break;
        out.write(chunk, got);
    }
    close(fd);
    return true;
}

bool copyStdinToFile(const std::string& path, bool (*stopped)(), std::string* error) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    char chunk[65536];
    bool ok = true;
    while (ok) {
        // Read only once stdin has something, so that a signal (which may come at any moment,
        // also just before the wait) ends a wait on a silent stdin within one pause.
        pollfd entry{STDIN_FILENO, POLLIN, 0};
        if (stopped()) {
            ok = false;
            break;
        }
        if (poll(&entry, 1, kStopCheckMs) <= 0) continue;
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) *error = "reading stdin: " + std::string(std::strerror(errno));
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; done < got && ok;) {
            const ssize_t written = write(fd, chunk + done, static_cast<size_t>(got - done));
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) {
                *error = std::strerror(errno);
                ok = false;
            } else {
                done += written;
            }
        }
    }
    if (close(fd) != 0 && ok) {
        *error = std::strerror(errno);
        ok = false;
    }
    return ok;
}
