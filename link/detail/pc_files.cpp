// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and replacing PC files through the POSIX file calls, relative to an open folder, with
// EINTR retried and every failure reported to the caller as a missing result.
#include "detail/pc_files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace linkdetail {

namespace {

constexpr int kTemporaryNameAttempts = 100;
constexpr int kMostLinksFollowed = 40;  // as many as the kernel follows in one path

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool pwriteAll(int fd, const uint8_t* bytes, size_t count) {
    for (size_t done = 0; done < count;) {
        const ssize_t written = pwrite(fd, bytes + done, count - done, static_cast<off_t>(done));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// The kernel's rule for links in shared folders: in a folder that is sticky and writable by
// everyone (/tmp), a link is followed only for its owner or the folder's owner. Otherwise
// another user's link there could point this process's write at any file it may write.
bool mayFollowLink(const struct stat& linkInfo, const std::string& linkPath) {
    if (linkInfo.st_uid == geteuid()) return true;
    struct stat folderInfo {};
    if (stat(folderOf(linkPath).c_str(), &folderInfo) != 0) return false;
    const bool shared = (folderInfo.st_mode & S_ISVTX) != 0 && (folderInfo.st_mode & S_IWOTH) != 0;
    return !shared || folderInfo.st_uid == linkInfo.st_uid;
}

// Where the symbolic links at path lead, hop by hop so that each link is checked as the kernel
// would check it; path itself when it is no link. Nothing for a link that may not be followed,
// a dangling one, or a loop. Links among the folders are left to the kernel's own walk.
std::optional<std::string> followLinks(const std::string& startPath) {
    std::string path = startPath;
    for (int hop = 0; hop <= kMostLinksFollowed; ++hop) {
        struct stat linkInfo {};
        if (lstat(path.c_str(), &linkInfo) != 0) {
            if (hop == 0) return path;  // a new file, or a failure the open reports
            return std::nullopt;        // dangling
        }
        if (!S_ISLNK(linkInfo.st_mode)) return path;
        if (!mayFollowLink(linkInfo, path)) return std::nullopt;
        std::vector<char> target(PATH_MAX);
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<size_t>(length) >= target.size()) return std::nullopt;
        const std::string leadsTo(target.data(), static_cast<size_t>(length));
        path = leadsTo.front() == '/' ? leadsTo : folderOf(path) + "/" + leadsTo;
    }
    return std::nullopt;  // a loop
}

// A random number from the kernel, without the exceptions std::random_device may throw.
std::optional<uint32_t> randomNumber() {
    uint32_t value = 0;
    for (;;) {
        const ssize_t count = getrandom(&value, sizeof value, 0);
        if (count == static_cast<ssize_t>(sizeof value)) return value;
        if (count < 0 && errno != EINTR) return std::nullopt;
    }
}

}  // namespace

std::optional<PcSourceFile> PcSourceFile::open(const std::string& path) {
    if (path.empty()) return std::nullopt;
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused right after.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    return PcSourceFile(fd, static_cast<int64_t>(info.st_size));
}

PcSourceFile::PcSourceFile(PcSourceFile&& other) noexcept : fd_(other.fd_), sizeBytes_(other.sizeBytes_) {
    other.fd_ = -1;
}

PcSourceFile::~PcSourceFile() {
    if (fd_ >= 0) close(fd_);
}

std::optional<std::vector<uint8_t>> PcSourceFile::readWhole() const {
    std::vector<uint8_t> bytes(static_cast<size_t>(sizeBytes_), 0);
    size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count =
            pread(fd_, bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(filled));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return std::nullopt;  // an error, or the end came before the size
        filled += static_cast<size_t>(count);
    }
    // A byte past the size taken at the start: the file grew while it was being read.
    for (;;) {
        uint8_t beyond = 0;
        const ssize_t count = pread(fd_, &beyond, 1, static_cast<off_t>(filled));
        if (count < 0 && errno == EINTR) continue;
        if (count != 0) return std::nullopt;
        return bytes;
    }
}

std::optional<PcReplacementFile> PcReplacementFile::create(const std::string& targetPath) {
    const std::optional<std::string> followed = followLinks(targetPath);
    if (!followed) return std::nullopt;
    const std::string& path = *followed;
    const std::string name = nameOf(path);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    const int folderFd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return std::nullopt;
    const auto refuse = [folderFd] {
        close(folderFd);
        return std::nullopt;
    };
    struct stat info {};
    if (fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        // A link here now was put there since it was followed: no place to write through.
        if (!S_ISREG(info.st_mode)) return refuse();
        if (info.st_nlink > 1) {
            const int fd = openat(folderFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
            if (fd < 0) return refuse();
            return PcReplacementFile(folderFd, fd, name, std::string());
        }
    } else if (errno != ENOENT) {
        return refuse();
    }
    const std::string prefix = "." + name + ".";
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const std::optional<uint32_t> random = randomNumber();
        if (!random) break;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x.part", static_cast<unsigned>(*random));
        std::string temporaryName = prefix + suffix;
        // 0666 and the process's umask: the mode any newly created file gets.
        const int fd =
            openat(folderFd, temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) return PcReplacementFile(folderFd, fd, name, std::move(temporaryName));
        if (errno != EEXIST && errno != EINTR) break;
    }
    return refuse();
}

PcReplacementFile::PcReplacementFile(PcReplacementFile&& other) noexcept
    : folderFd_(other.folderFd_),
      fd_(other.fd_),
      name_(std::move(other.name_)),
      temporaryName_(std::move(other.temporaryName_)) {
    other.folderFd_ = -1;
    other.fd_ = -1;
    other.temporaryName_.clear();
}

PcReplacementFile::~PcReplacementFile() {
    discard();
    if (folderFd_ >= 0) close(folderFd_);
}

void PcReplacementFile::discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporaryName_.empty()) unlinkat(folderFd_, temporaryName_.c_str(), 0);
    temporaryName_.clear();
}

bool PcReplacementFile::commit(const std::vector<uint8_t>& bytes) {
    if (fd_ < 0) return false;
    const bool committed = temporaryName_.empty() ? commitInPlace(bytes) : commitByRename(bytes);
    if (!committed) discard();
    return committed;
}

bool PcReplacementFile::commitInPlace(const std::vector<uint8_t>& bytes) {
    const auto sizeBytes = static_cast<off_t>(bytes.size());
    // Claiming the room first makes a full disk fail before the old content is touched. A file
    // system that cannot claim room ahead is written all the same.
    if (sizeBytes > 0 && fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, sizeBytes) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        return false;
    }
    const bool written =
        pwriteAll(fd_, bytes.data(), bytes.size()) && ftruncate(fd_, sizeBytes) == 0 && fsync(fd_) == 0;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    return written && closed;
}

bool PcReplacementFile::commitByRename(const std::vector<uint8_t>& bytes) {
    // The data must be on the disk before the rename makes it the target, or a crash could
    // leave an empty file where the old one was.
    bool written = pwriteAll(fd_, bytes.data(), bytes.size());
    struct stat old {};
    if (written && fstatat(folderFd_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode)) {
        written = fchmod(fd_, old.st_mode & 0777) == 0;  // a private file stays private
    }
    written = written && fsync(fd_) == 0;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    if (!written || !closed) return false;
    if (renameat(folderFd_, temporaryName_.c_str(), folderFd_, name_.c_str()) != 0) return false;
    temporaryName_.clear();
    fsync(folderFd_);  // the rename itself on the disk; the copy is in place either way
    return true;
}

}  // namespace linkdetail
