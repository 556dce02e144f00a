// File and handle rules of the simulated brick. Each operation checks in the order the firmware's
// loader does: the name, an existing file, a free handle, a write buffer, a file-table entry,
// and only then flash space.
#include "file_store.h"

#include <algorithm>

#include "loader_status.h"
#include "name_rules.h"

namespace nxtsim {

namespace {

bool nameIsLegal(const std::string& name) { return !name.empty() && name.size() <= kMaxFileNameLength; }

}  // namespace

std::optional<uint8_t> FileStore::freeHandle() const {
    for (uint8_t i = 0; i < kMaxHandles; ++i)
        if (handles_[i].kind == HandleKind::Free) return i;
    return std::nullopt;
}

int FileStore::writeHandleCount() const {
    return static_cast<int>(std::count_if(handles_.begin(), handles_.end(),
                                          [](const Handle& h) { return h.kind == HandleKind::Write; }));
}

bool FileStore::isOpen(const StoredFile* file) const {
    return std::any_of(handles_.begin(), handles_.end(), [file](const Handle& h) {
        return (h.kind == HandleKind::Read || h.kind == HandleKind::Write) && h.file == file;
    });
}

StoredFile* FileStore::findAny(const std::string& name) {
    for (auto& file : files_)
        if (sameNameIgnoringCase(file->name, name)) return file.get();
    return nullptr;
}

const StoredFile* FileStore::findAny(const std::string& name) const {
    return const_cast<FileStore*>(this)->findAny(name);
}

const StoredFile* FileStore::findVisible(const std::string& name) const {
    const StoredFile* file = findAny(name);
    return file && file->complete ? file : nullptr;
}

std::vector<const StoredFile*> FileStore::visibleFiles() const {
    std::vector<const StoredFile*> visible;
    for (const auto& file : files_)
        if (file->complete) visible.push_back(file.get());
    return visible;
}

void FileStore::discard(StoredFile* file) {
    flash_.release(file->sectors);
    for (Handle& h : handles_) {
        // Searches keep walking the table by index; step back over the removed entry.
        if (h.kind == HandleKind::Search) {
            auto index = static_cast<size_t>(
                std::find_if(files_.begin(), files_.end(), [file](auto& f) { return f.get() == file; }) -
                files_.begin());
            if (index < h.nextIndex) --h.nextIndex;
        }
    }
    std::erase_if(files_, [file](const auto& f) { return f.get() == file; });
}

uint8_t FileStore::openRead(const std::string& name, uint8_t* handle, uint32_t* dataBytes) {
    *handle = 0;
    *dataBytes = 0;
    if (!nameIsLegal(name)) return status::kIllegalFileName;
    StoredFile* file = findAny(name);
    if (!file) return status::kFileNotFound;
    if (!file->complete) return status::kFileIsBusy;
    if (file->data.empty()) return status::kFileNotFound;
    auto free = freeHandle();
    if (!free) return status::kNoMoreHandles;
    handles_[*free] = Handle{HandleKind::Read, file, 0, false, {}, 0};
    *handle = *free;
    *dataBytes = static_cast<uint32_t>(file->data.size());
    return status::kSuccess;
}

uint8_t FileStore::openWrite(const std::string& name, uint32_t sizeBytes, WriteKind kind, uint8_t* handle) {
    *handle = 0;
    if (!nameIsLegal(name)) return status::kIllegalFileName;
    if (kind == WriteKind::Data && isLinearFileName(name)) return status::kIllegalFileName;
    if (findAny(name)) return status::kFileExists;
    auto free = freeHandle();
    if (!free) return status::kNoMoreHandles;
    if (writeHandleCount() >= kMaxWriteBuffers) return status::kNoWriteBuffers;
    if (files_.size() >= kMaxFiles) return status::kNoMoreFiles;

    auto file = std::make_unique<StoredFile>();
    file->name = name;
    file->allocatedBytes = sizeBytes;
    file->linear = kind == WriteKind::Linear || (kind == WriteKind::Normal && isLinearFileName(name));
    file->dataFile = kind == WriteKind::Data;
    switch (flash_.allocate(FlashSectors::sectorsForFileSize(sizeBytes), file->linear, &file->sectors)) {
        case FlashSectors::AllocationResult::NoSpace: return status::kNoSpace;
        case FlashSectors::AllocationResult::NoLinearSpace: return status::kNoLinearSpace;
        case FlashSectors::AllocationResult::Ok: break;
    }
    file->data.reserve(std::min<uint32_t>(sizeBytes, 1u << 20));
    handles_[*free] = Handle{HandleKind::Write, file.get(), 0, false, {}, 0};
    files_.push_back(std::move(file));
    *handle = *free;
    return status::kSuccess;
}

uint8_t FileStore::openAppend(const std::string& name, uint8_t* handle, uint32_t* availableBytes) {
    *handle = 0;
    *availableBytes = 0;
    if (!nameIsLegal(name)) return status::kIllegalFileName;
    StoredFile* file = findAny(name);
    if (!file) return status::kFileNotFound;
    if (isOpen(file) || !file->complete) return status::kFileIsBusy;
    if (!file->dataFile) return status::kAppendNotPossible;
    if (file->data.size() >= file->allocatedBytes) return status::kFileIsFull;
    auto free = freeHandle();
    if (!free) return status::kNoMoreHandles;
    if (writeHandleCount() >= kMaxWriteBuffers) return status::kNoWriteBuffers;
    // Reopened for writing: hidden again until closed, as while it was first written.
    file->complete = false;
    handles_[*free] = Handle{HandleKind::Write, file, 0, false, {}, 0};
    *handle = *free;
    *availableBytes = file->allocatedBytes - static_cast<uint32_t>(file->data.size());
    return status::kSuccess;
}

uint8_t FileStore::read(uint8_t handle, uint16_t count, std::vector<uint8_t>* data, size_t* fileBytes) {
    data->assign(count, 0);
    if (fileBytes) *fileBytes = 0;
    if (handle >= kMaxHandles || handles_[handle].kind != HandleKind::Read) return status::kIllegalHandle;
    Handle& h = handles_[handle];
    const size_t remaining = h.file->data.size() - h.position;
    const size_t copied = std::min<size_t>(remaining, count);
    std::copy_n(h.file->data.begin() + h.position, copied, data->begin());
    h.position += static_cast<uint32_t>(copied);
    if (fileBytes) *fileBytes = copied;
    return copied < count ? status::kEndOfFile : status::kSuccess;
}

uint8_t FileStore::write(uint8_t handle, std::span<const uint8_t> data, uint16_t* writtenBytes) {
    *writtenBytes = 0;
    if (handle >= kMaxHandles || handles_[handle].kind != HandleKind::Write) return status::kIllegalHandle;
    Handle& h = handles_[handle];
    const size_t room = h.file->allocatedBytes - h.file->data.size();
    const size_t accepted = std::min(room, data.size());
    h.file->data.insert(h.file->data.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(accepted));
    *writtenBytes = static_cast<uint16_t>(accepted);
    if (accepted < data.size()) {
        h.overflowed = true;
        return status::kEndOfFileExpected;
    }
    return status::kSuccess;
}

uint8_t FileStore::close(uint8_t handle) {
    if (handle >= kMaxHandles) return status::kIllegalHandle;
    Handle& h = handles_[handle];
    if (h.kind == HandleKind::Free) return status::kHandleAlreadyClosed;
    if (h.kind == HandleKind::Write) {
        StoredFile* file = h.file;
        const bool full = file->data.size() == file->allocatedBytes && !h.overflowed;
        h = Handle{};
        if (file->dataFile || full)
            file->complete = true;
        else
            discard(file);
        return status::kSuccess;
    }
    h = Handle{};
    return status::kSuccess;
}

void FileStore::abandonWrite(uint8_t handle) {
    if (handle >= kMaxHandles || handles_[handle].kind != HandleKind::Write) return;
    StoredFile* file = handles_[handle].file;
    handles_[handle] = Handle{};
    discard(file);
}

uint8_t FileStore::remove(const std::string& name) {
    if (!nameIsLegal(name)) return status::kIllegalFileName;
    StoredFile* file = findAny(name);
    if (!file) return status::kFileNotFound;
    if (isOpen(file)) return status::kFileIsBusy;
    discard(file);
    return status::kSuccess;
}

uint8_t FileStore::searchFrom(Handle& handle, std::string* name, uint32_t* sizeBytes) {
    for (; handle.nextIndex < files_.size(); ++handle.nextIndex) {
        const StoredFile& file = *files_[handle.nextIndex];
        if (file.complete && matchesSearchPattern(handle.pattern, file.name)) {
            ++handle.nextIndex;
            *name = file.name;
            *sizeBytes = file.allocatedBytes;
            return status::kSuccess;
        }
    }
    return status::kFileNotFound;
}

uint8_t FileStore::findFirst(const std::string& pattern, uint8_t* handle, std::string* name,
                             uint32_t* sizeBytes) {
    *handle = 0;
    name->clear();
    *sizeBytes = 0;
    if (pattern.size() > kMaxFileNameLength) return status::kIllegalFileName;
    auto free = freeHandle();
    if (!free) return status::kNoMoreHandles;
    Handle search{HandleKind::Search, nullptr, 0, false, pattern, 0};
    uint8_t result = searchFrom(search, name, sizeBytes);
    if (result != status::kSuccess) return result;  // the handle is never taken
    handles_[*free] = search;
    *handle = *free;
    return status::kSuccess;
}

uint8_t FileStore::findNext(uint8_t handle, std::string* name, uint32_t* sizeBytes) {
    name->clear();
    *sizeBytes = 0;
    if (handle >= kMaxHandles || handles_[handle].kind != HandleKind::Search) return status::kIllegalHandle;
    return searchFrom(handles_[handle], name, sizeBytes);
}

void FileStore::eraseAll() {
    handles_.fill(Handle{});
    files_.clear();
    flash_.releaseAll();
}

uint8_t FileStore::add(const std::string& name, std::vector<uint8_t> data) {
    return addDataFile(name, std::move(data), 0);
}

uint8_t FileStore::addDataFile(const std::string& name, std::vector<uint8_t> data, uint32_t allocatedBytes) {
    const bool dataFile = allocatedBytes != 0;
    if (!dataFile) allocatedBytes = static_cast<uint32_t>(data.size());
    if (data.size() > allocatedBytes) return status::kEndOfFileExpected;
    uint8_t handle = 0;
    uint8_t result = openWrite(name, allocatedBytes, dataFile ? WriteKind::Data : WriteKind::Normal, &handle);
    if (result != status::kSuccess) return result;
    StoredFile* file = handles_[handle].file;
    file->data = std::move(data);
    return close(handle);
}

}  // namespace nxtsim
