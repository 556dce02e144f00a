// The PC side of the file transfers: reading a whole regular file, and replacing a file only by
// a complete new copy (a temporary file in the same folder, renamed over the target at the end).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace linkdetail {

// An opened regular PC file, closed when the object ends.
class PcSourceFile {
public:
    // Nothing for an empty path, a missing file, a folder or anything not a regular file.
    static std::optional<PcSourceFile> open(const std::string& path);
    ~PcSourceFile();
    PcSourceFile(PcSourceFile&& other) noexcept;
    PcSourceFile& operator=(PcSourceFile&&) = delete;
    PcSourceFile(const PcSourceFile&) = delete;

    int64_t sizeBytes() const { return sizeBytes_; }
    // Exactly sizeBytes() bytes, or nothing when the file now gives fewer (it shrank) or a read
    // fails.
    std::optional<std::vector<uint8_t>> readWhole() const;

private:
    PcSourceFile(int fd, int64_t sizeBytes) : fd_(fd), sizeBytes_(sizeBytes) {}
    int fd_;
    int64_t sizeBytes_;
};

// A new file beside `targetPath`, created exclusively with the mode of any new file. commit()
// renames it over the target; if it is never committed, it is removed and the target stays as
// it was.
class PcReplacementFile {
public:
    static std::optional<PcReplacementFile> create(const std::string& targetPath);
    ~PcReplacementFile();
    PcReplacementFile(PcReplacementFile&& other) noexcept;
    PcReplacementFile& operator=(PcReplacementFile&&) = delete;
    PcReplacementFile(const PcReplacementFile&) = delete;

    // Writes all bytes, flushes them to the disk and puts the file in the target's place.
    bool commit(const std::vector<uint8_t>& bytes);

private:
    PcReplacementFile(int fd, std::string temporaryPath, std::string targetPath)
        : fd_(fd), temporaryPath_(std::move(temporaryPath)), targetPath_(std::move(targetPath)) {}
    void discard();
    int fd_;
    std::string temporaryPath_;
    std::string targetPath_;
};

}  // namespace linkdetail
