// Reading and replacing PC files through the POSIX file calls, with EINTR retried and every
// failure reported to the caller as a missing result.
#include "detail/pc_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace linkdetail {

namespace {

constexpr int kTemporaryNameAttempts = 100;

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

bool writeAll(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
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

PcSourceFile::PcSourceFile(PcSourceFile&& other) noexcept
    : fd_(other.fd_), sizeBytes_(other.sizeBytes_) {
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
    return bytes;
}

std::optional<PcReplacementFile> PcReplacementFile::create(const std::string& targetPath) {
    const std::string name = nameOf(targetPath);
    if (name.empty()) return std::nullopt;
    const std::string prefix = folderOf(targetPath) + "/." + name + ".";
    std::random_device randomSource;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x.part", randomSource());
        std::string temporaryPath = prefix + suffix;
        // 0666 and the process's umask: the mode any newly created file gets.
        const int fd = ::open(temporaryPath.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) return PcReplacementFile(fd, std::move(temporaryPath), targetPath);
        if (errno != EEXIST && errno != EINTR) return std::nullopt;
    }
    return std::nullopt;
}

PcReplacementFile::PcReplacementFile(PcReplacementFile&& other) noexcept
    : fd_(other.fd_),
      temporaryPath_(std::move(other.temporaryPath_)),
      targetPath_(std::move(other.targetPath_)) {
    other.fd_ = -1;
    other.temporaryPath_.clear();
}

PcReplacementFile::~PcReplacementFile() { discard(); }

void PcReplacementFile::discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
}

bool PcReplacementFile::commit(const std::vector<uint8_t>& bytes) {
    if (fd_ < 0) return false;
    // The data must be on the disk before the rename makes it the target, or a crash could
    // leave an empty file where the old one was.
    const bool written = writeAll(fd_, bytes.data(), bytes.size()) && fsync(fd_) == 0;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    if (!written || !closed || rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) {
        discard();
        return false;
    }
    temporaryPath_.clear();
    return true;
}

}  // namespace linkdetail
