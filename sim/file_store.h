// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick's files and its sixteen file handles: open, read, write, close, delete and
// search with the firmware's rules and status codes. The file table lists files newest first: a
// file enters it at the top when it is closed complete (a data file already when it is opened),
// so a file being written is neither listed nor readable. Every name given is a pattern
// (name_rules.h), and every lookup takes one of the sixteen handles first, as the firmware's
// loader does.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "flash_sectors.h"

namespace nxtsim {

struct StoredFile {
    std::string name;
    std::vector<uint8_t> data;    // bytes written so far
    uint32_t allocatedBytes = 0;  // the size given at OPEN WRITE
    bool linear = false;
    bool dataFile = false;  // written with OPEN WRITE DATA: may end short of allocatedBytes
    std::vector<uint32_t> sectors;
};

class FileStore {
public:
    static constexpr uint8_t kMaxHandles = 16;
    static constexpr int kMaxWriteBuffers = 4;
    static constexpr size_t kMaxFiles = 127;

    enum class WriteKind { Normal, Linear, Data };

    FileStore();

    uint8_t openRead(const std::string& name, uint8_t* handle, uint32_t* dataBytes);
    uint8_t openWrite(const std::string& name, uint32_t sizeBytes, WriteKind kind, uint8_t* handle);
    uint8_t openAppend(const std::string& name, uint8_t* handle, uint32_t* availableBytes);
    // data receives exactly `count` bytes: the file's, then zeros past its end; *fileBytes, when
    // asked, how many of them are the file's.
    uint8_t read(uint8_t handle, uint16_t count, std::vector<uint8_t>* data, size_t* fileBytes = nullptr);
    uint8_t write(uint8_t handle, std::span<const uint8_t> data, uint16_t* writtenBytes);
    uint8_t close(uint8_t handle);
    // The file being written on the handle is gone, and the handle free.
    void abandonWrite(uint8_t handle);
    uint8_t remove(const std::string& name);
    uint8_t findFirst(const std::string& pattern, uint8_t* handle, std::string* name, uint32_t* sizeBytes);
    uint8_t findNext(uint8_t handle, std::string* name, uint32_t* sizeBytes);
    // DELETE USER FLASH: every file goes, and every handle on them.
    void eraseAll();

    // A running program keeps its file open through a handle of its own; nothing when all
    // sixteen are taken.
    std::optional<uint8_t> holdForProgram(const StoredFile* file);
    void releaseProgramHandle(uint8_t handle);

    // A complete file as if written and closed; the status OPEN WRITE would have given.
    uint8_t add(const std::string& name, std::vector<uint8_t> data);
    // A data file with room left, as OPEN WRITE DATA and an early CLOSE leave it.
    uint8_t addDataFile(const std::string& name, std::vector<uint8_t> data, uint32_t allocatedBytes);

    std::vector<const StoredFile*> listedFiles() const;              // newest first
    const StoredFile* findListed(const std::string& pattern) const;  // the newest match
    // The free flash GET DEVICE INFO reports: brought up to date by OPEN WRITE and DELETE only,
    // so it lags behind a write that was closed incomplete.
    uint32_t reportedFreeBytes() const { return reportedFreeBytes_; }

private:
    enum class HandleKind { Free, Read, Write, Search };
    struct Handle {
        HandleKind kind = HandleKind::Free;
        StoredFile* file = nullptr;  // read and write: the file; search: none
        uint32_t position = 0;       // read offset
        bool overflowed = false;     // a WRITE went past the declared size
        bool heldByProgram = false;
        std::string pattern;  // search
        int tableIndex = -1;  // search: the entry it last found, -1 before the first
    };

    std::optional<uint8_t> freeHandle() const;
    int writeHandleCount() const;
    bool isHeld(const StoredFile* file) const;
    bool heldByProgram(const StoredFile* file) const;
    bool beingWritten(const std::string& name) const;
    int tableIndexOf(const StoredFile* file) const;
    const StoredFile* fileAt(const Handle& h) const;
    void insertAtTop(std::unique_ptr<StoredFile> file);
    void discard(StoredFile* file);
    void closeHandle(uint8_t handle);
    uint8_t searchFrom(Handle& handle, std::string* name, uint32_t* sizeBytes);
    void refreshReportedFree() { reportedFreeBytes_ = flash_.freeBytes(); }

    FlashSectors flash_;
    std::vector<std::unique_ptr<StoredFile>> table_;     // newest first
    std::vector<std::unique_ptr<StoredFile>> unlisted_;  // being written, not yet in the table
    std::array<Handle, kMaxHandles> handles_{};
    uint32_t reportedFreeBytes_;
};

}  // namespace nxtsim
