// SPDX-License-Identifier: GPL-3.0-or-later
// The on-disk record of brick handles: one line per handle, "<pid> f <handle>" for a file read or
// a file search, "<pid> w <handle>" for a file being written and "<pid> m <handle>" for the
// module search. Every change is a read, merge and
// rename of a new file while the folder is locked (flock), so that two processes never lose each
// other's lines and a reader never sees half a file.
#include "handle_record.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "sim_runtime_dir.h"

namespace nxtdriver {
namespace {

constexpr const char* kFolderName = "quarvel";
constexpr const char* kFilePrefix = "handles-";
constexpr size_t kMaxBrickNameBytes = 64;
// A record is a few lines; anything longer was not written by us and is not read.
constexpr size_t kMaxRecordBytes = 16384;

struct Entry {
    long pid;
    char kind;  // 'f', 'w' or 'm'
    unsigned handle;
};

bool isSafeBrickName(const std::string& name) {
    return !name.empty() && name.size() <= kMaxBrickNameBytes &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
           });
}

// A process of another user answers EPERM: it is running, whoever it is.
bool processRuns(long pid) { return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The entries of the record, nothing when it is missing or not a regular file of this user.
std::vector<Entry> readEntries(int folderFd, const std::string& fileName) {
    std::vector<Entry> entries;
    Fd file(openat(folderFd, fileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid())
        return entries;
    std::string text(kMaxRecordBytes, '\0');
    size_t length = 0;
    for (;;) {
        const ssize_t n = ::read(file.get(), text.data() + length, text.size() - length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        length += static_cast<size_t>(n);
        if (length == text.size()) return entries;
    }
    text.resize(length);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        Entry entry{};
        std::string kind;
        if (!(fields >> entry.pid >> kind >> entry.handle) || entry.handle > 255 || kind.size() != 1 ||
            (kind[0] != 'f' && kind[0] != 'w' && kind[0] != 'm')) {
            continue;
        }
        entry.kind = kind[0];
        entries.push_back(entry);
    }
    return entries;
}

bool writeAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// Replaces the record by the entries (removes it when there are none).
void writeEntries(int folderFd, const std::string& fileName, const std::vector<Entry>& entries) {
    if (entries.empty()) {
        unlinkat(folderFd, fileName.c_str(), 0);
        return;
    }
    std::string text;
    for (const Entry& entry : entries)
        text += std::to_string(entry.pid) + " " + entry.kind + " " + std::to_string(entry.handle) + "\n";
    const std::string temporary = fileName + ".new-" + std::to_string(getpid());
    unlinkat(folderFd, temporary.c_str(), 0);  // a remnant of a process of ours that was killed
    const int fd =
        openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool whole = writeAll(fd, text);
    ::close(fd);
    if (!whole || renameat(folderFd, temporary.c_str(), folderFd, fileName.c_str()) != 0)
        unlinkat(folderFd, temporary.c_str(), 0);
}

}  // namespace

HandleRecord::HandleRecord(std::string brickName) {
    if (isSafeBrickName(brickName)) fileName_ = kFilePrefix + brickName;
}

std::string HandleRecord::folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime != '/') return {};
    const std::string dir = std::string(runtime) + "/" + kFolderName;
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return isTrustedRuntimeDir(dir) ? dir : std::string();
}

void HandleRecord::update(BrickHandleSet& ours, bool adopt) const {
    if (fileName_.empty()) return;
    const std::string dir = folder();
    if (dir.empty()) return;
    Fd folderFd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    // The folder checked by name may have been swapped since: the one opened is checked again.
    if (folderFd.get() < 0 || fstat(folderFd.get(), &info) != 0 || info.st_uid != getuid() ||
        (info.st_mode & 077) != 0) {
        return;
    }
    while (flock(folderFd.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return;
    }
    const long self = static_cast<long>(getpid());
    std::vector<Entry> kept;
    for (const Entry& entry : readEntries(folderFd.get(), fileName_)) {
        // This process's own lines are replaced by `ours`; a takeover reads them back, as left
        // by an earlier start of the driver in this process.
        const bool taken = adopt && (entry.pid == self || !processRuns(entry.pid));
        if (!taken) {
            if (entry.pid != self) kept.push_back(entry);
        } else if (entry.kind != 'm') {
            ours.fileHandles.insert(static_cast<uint8_t>(entry.handle));
            if (entry.kind == 'w') ours.writeHandles.insert(static_cast<uint8_t>(entry.handle));
        } else {
            ours.moduleSearch = static_cast<uint8_t>(entry.handle);
        }
    }
    for (uint8_t handle : ours.fileHandles)
        kept.push_back({self, ours.writeHandles.count(handle) ? 'w' : 'f', handle});
    if (ours.moduleSearch) kept.push_back({self, 'm', *ours.moduleSearch});
    writeEntries(folderFd.get(), fileName_, kept);
    flock(folderFd.get(), LOCK_UN);
}

void HandleRecord::store(const BrickHandleSet& ours) const {
    BrickHandleSet copy = ours;
    update(copy, false);
}

BrickHandleSet HandleRecord::takeOver() const {
    BrickHandleSet taken;
    update(taken, true);
    return taken;
}

}  // namespace nxtdriver
