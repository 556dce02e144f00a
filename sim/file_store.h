// The simulated brick's files and its sixteen file handles: open, read, write, close, delete and
// search with the firmware's rules and status codes. A file being written occupies its sectors
// and its name from OPEN WRITE on, but is listed and readable only once closed complete.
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
    std::vector<uint8_t> data;  // bytes written so far
    uint32_t allocatedBytes = 0;  // the size given at OPEN WRITE
    bool linear = false;
    bool dataFile = false;  // written with OPEN WRITE DATA: may end short of allocatedBytes
    bool complete = false;  // closed with all its bytes; only then visible
    std::vector<uint32_t> sectors;
};

class FileStore {
public:
    static constexpr uint8_t kMaxHandles = 16;
    static constexpr int kMaxWriteBuffers = 4;
    static constexpr size_t kMaxFiles = 127;

    enum class WriteKind { Normal, Linear, Data };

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

    // A complete file as if written and closed; the status OPEN WRITE would have given.
    uint8_t add(const std::string& name, std::vector<uint8_t> data);
    // A data file with room left, as OPEN WRITE DATA and an early CLOSE leave it.
    uint8_t addDataFile(const std::string& name, std::vector<uint8_t> data, uint32_t allocatedBytes);

    std::vector<const StoredFile*> visibleFiles() const;  // creation order
    const StoredFile* findVisible(const std::string& name) const;
    uint32_t freeBytes() const { return flash_.freeBytes(); }

private:
    enum class HandleKind { Free, Read, Write, Search };
    struct Handle {
        HandleKind kind = HandleKind::Free;
        StoredFile* file = nullptr;
        uint32_t position = 0;    // read offset
        bool overflowed = false;  // a WRITE went past the declared size
        std::string pattern;      // search
        size_t nextIndex = 0;     // search: index into files_
    };

    std::optional<uint8_t> freeHandle() const;
    int writeHandleCount() const;
    bool isOpen(const StoredFile* file) const;
    StoredFile* findAny(const std::string& name);
    const StoredFile* findAny(const std::string& name) const;
    void discard(StoredFile* file);
    uint8_t searchFrom(Handle& handle, std::string* name, uint32_t* sizeBytes);

    FlashSectors flash_;
    std::vector<std::unique_ptr<StoredFile>> files_;  // creation order, incomplete ones included
    std::array<Handle, kMaxHandles> handles_{};
};

}  // namespace nxtsim
