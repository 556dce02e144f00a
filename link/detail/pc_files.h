// SPDX-License-Identifier: GPL-3.0-or-later
// The PC side of the file transfers: reading a whole regular file, and replacing a file only by
// a complete new copy.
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
    // Exactly sizeBytes() bytes, or nothing when the file now gives fewer (it shrank) or more
    // (it grew) or a read fails: a copy of part of a file is no copy.
    std::optional<std::vector<uint8_t>> readWhole() const;

private:
    PcSourceFile(int fd, int64_t sizeBytes) : fd_(fd), sizeBytes_(sizeBytes) {}
    int fd_;
    int64_t sizeBytes_;
};

// What replaces the PC file at `targetPath` once a whole new copy is at hand. A symbolic link is
// followed: the file it points to is replaced and the link stays. The folder is held open from
// the start, so a folder renamed or swapped meanwhile neither receives the copy nor keeps a
// leftover. Two ways, chosen when made:
//   - a file with further hard links is overwritten in place, so that every name still shows the
//     same file (its mode, owner and links stay); the room for the new bytes is claimed before
//     the first byte changes;
//   - anything else gets a new file beside it (created exclusively, with the old file's
//     permission bits, or those of any new file), renamed over it at the end, so that a failure
//     leaves the old file as it was.
// If commit() never happens, or fails, any temporary file is removed.
class PcReplacementFile {
public:
    // Nothing for an empty name, a folder that cannot be opened or written, a dangling link, or
    // a target that is there and not a regular file.
    static std::optional<PcReplacementFile> create(const std::string& targetPath);
    ~PcReplacementFile();
    PcReplacementFile(PcReplacementFile&& other) noexcept;
    PcReplacementFile& operator=(PcReplacementFile&&) = delete;
    PcReplacementFile(const PcReplacementFile&) = delete;

    // Writes all bytes, flushes them to the disk and puts them in the target's place.
    bool commit(const std::vector<uint8_t>& bytes);

private:
    PcReplacementFile(int folderFd, int fd, std::string name, std::string temporaryName)
        : folderFd_(folderFd), fd_(fd), name_(std::move(name)), temporaryName_(std::move(temporaryName)) {}
    bool commitInPlace(const std::vector<uint8_t>& bytes);
    bool commitByRename(const std::vector<uint8_t>& bytes);
    void discard();
    int folderFd_;
    int fd_;
    std::string name_;           // the target's name in the folder
    std::string temporaryName_;  // empty when the target is overwritten in place
};

}  // namespace linkdetail
