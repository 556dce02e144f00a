// SPDX-License-Identifier: GPL-3.0-or-later
// File and handle rules of the simulated brick. Each operation checks in the order the firmware's
// loader does: a free handle (every lookup takes one), the name's length, the file table, then
// write buffers and flash space.
#include "file_store.h"

#include <algorithm>

#include "loader_status.h"
#include "name_rules.h"

namespace nxtsim {

namespace {

// Keeps files in two owning lists, the table of listed files and the files still being written,
// while handles refer to them by raw pointer or, for a search, by table index. Opening claims a
// handle slot, reads and writes go through it, and closing decides whether a written file moves
// into the table or is dropped. Whatever changes the table must therefore also adjust the search
// indexes, and whatever destroys a file must clear the handles that point to it. Flash sectors are
// claimed in openWrite and given back when a file goes.
bool nameFits(const std::string& name) { return name.size() <= kMaxFileNameLength; }

}  // namespace

// flash_ is declared before reportedFreeBytes_ and so is already constructed when its free space
// is read here.
FileStore::FileStore() : reportedFreeBytes_(flash_.freeBytes()) {}

// Returns the lowest free slot but does not reserve it. The slot is taken only when the caller
// assigns to handles_, so an operation that fails before that has nothing to undo.
std::optional<uint8_t> FileStore::freeHandle() const {
    for (uint8_t i = 0; i < kMaxHandles; ++i)
        if (handles_[i].kind == HandleKind::Free) return i;
    return std::nullopt;
}

// Handles from openAppend count as well, since they are of the Write kind too.
int FileStore::writeHandleCount() const {
    return static_cast<int>(std::count_if(handles_.begin(), handles_.end(),
                                          [](const Handle& h) { return h.kind == HandleKind::Write; }));
}

int FileStore::tableIndexOf(const StoredFile* file) const {
    for (size_t i = 0; i < table_.size(); ++i)
        if (table_[i].get() == file) return static_cast<int>(i);
    return -1;
}

// The range check matters when abandonWrite removes the last table entry while a search stands on
// it: the index then equals the table's size, and the search stands on no file.
const StoredFile* FileStore::fileAt(const Handle& h) const {
    if (h.kind == HandleKind::Search)
        return h.tableIndex >= 0 && static_cast<size_t>(h.tableIndex) < table_.size()
                   ? table_[h.tableIndex].get()
                   : nullptr;
    return h.file;
}

// A search holds the entry it stands on as an open file does: the firmware tells them apart
// only by the table index every busy handle keeps.
bool FileStore::isHeld(const StoredFile* file) const {
    return std::any_of(handles_.begin(), handles_.end(),
                       [&](const Handle& h) { return h.kind != HandleKind::Free && fileAt(h) == file; });
}

// Lets openWrite answer "busy" instead of "exists" for a file that a program keeps open.
bool FileStore::heldByProgram(const StoredFile* file) const {
    return std::any_of(handles_.begin(), handles_.end(),
                       [file](const Handle& h) { return h.heldByProgram && h.file == file; });
}

// findListed cannot see these files, so without this check openWrite could create the same name
// twice. Data files need no such check, being in the table from the start.
bool FileStore::beingWritten(const std::string& name) const {
    return std::any_of(unlisted_.begin(), unlisted_.end(),
                       [&name](const auto& f) { return sameNameIgnoringCase(f->name, name); });
}

// The pointer stays good while the table grows or shifts, because only the owning pointers move,
// not the files. It ends when the file is discarded.
const StoredFile* FileStore::findListed(const std::string& pattern) const {
    const NamePattern p(pattern);
    for (const auto& file : table_)
        if (p.matches(file->name)) return file.get();
    return nullptr;
}

std::vector<const StoredFile*> FileStore::listedFiles() const {
    std::vector<const StoredFile*> listed;
    for (const auto& file : table_) listed.push_back(file.get());
    return listed;
}

// The firmware rewrites its table with the new entry at the top and moves every search along.
void FileStore::insertAtTop(std::unique_ptr<StoredFile> file) {
    // A search on entry 2 moves to 3 and so stays on the same file; the new entry at 0 lies behind
    // it and will not be found by it.
    for (Handle& h : handles_)
        if (h.kind == HandleKind::Search && h.tableIndex >= 0) ++h.tableIndex;
    table_.insert(table_.begin(), std::move(file));
}

// Works for listed and unlisted files alike and destroys the file, so the caller's pointer is dead
// afterwards. The sectors and handles are dealt with first, while the file still exists.
void FileStore::discard(StoredFile* file) {
    flash_.release(file->sectors);
    for (Handle& h : handles_)
        if (h.kind != HandleKind::Search && h.file == file) h = Handle{};
    const int index = tableIndexOf(file);
    if (index >= 0) {
        // Searches behind the removed entry step back by one; one standing on it stays put and
        // so goes on past the entry that moved up into its place, as on the brick.
        for (Handle& h : handles_)
            if (h.kind == HandleKind::Search && h.tableIndex > index) --h.tableIndex;
        table_.erase(table_.begin() + index);
    }
    std::erase_if(unlisted_, [file](const auto& f) { return f.get() == file; });
}

// The index must be below kMaxHandles; callers see to that. Read, search and free handles are
// simply reset.
void FileStore::closeHandle(uint8_t handle) {
    Handle& h = handles_[handle];
    if (h.kind != HandleKind::Write) {
        h = Handle{};
        return;
    }
    StoredFile* file = h.file;
    // Has to be worked out before the handle is reset, as the overflow mark lives in it. A file
    // declared with 100 bytes that got 100 and was then offered one more has the right size, yet
    // is not whole.
    const bool whole = file->data.size() == file->allocatedBytes && !h.overflowed;
    h = Handle{};
    if (file->dataFile) return;  // listed since it was opened
    // A written file that is not a data file is always in unlisted_, which is why the result is
    // used without comparing it to end().
    auto pending =
        std::find_if(unlisted_.begin(), unlisted_.end(), [file](const auto& f) { return f.get() == file; });
    if (!whole) {
        // The sectors are free again, but the reported free flash waits for the next OPEN
        // WRITE or DELETE to notice.
        flash_.release(file->sectors);
        unlisted_.erase(pending);
        return;
    }
    // Ownership is taken out before the erase, which would otherwise leave only an empty pointer's
    // slot to remove but no file to list.
    std::unique_ptr<StoredFile> listed = std::move(*pending);
    unlisted_.erase(pending);
    insertAtTop(std::move(listed));
}

// On failure the handle reads 0, which is also a valid handle, so callers must go by the status.
uint8_t FileStore::openRead(const std::string& name, uint8_t* handle, uint32_t* dataBytes) {
    *handle = 0;
    *dataBytes = 0;
    auto free = freeHandle();
    if (!free) return status::kNoMoreHandles;
    if (!nameFits(name)) return status::kIllegalFileName;
    StoredFile* file = const_cast<StoredFile*>(findListed(name));
    if (!file) return status::kFileNotFound;
    handles_[*free] = Handle{HandleKind::Read, file, 0, false, false, {}, -1};
    // The test is on the declared size: a data file with room for 50 bytes but none written opens
    // normally with a length of 0. If the slot just taken is 0, it is freed again; if handle 0 was
    // writing another file, that file is listed or dropped as in any close.
    if (file->allocatedBytes == 0) {
        // The firmware answers "not found" with a handle byte of 0 and then closes handle 0 for
        // it, whoever holds that one, while the handle it took stays open on the empty file.
        closeHandle(0);
        return status::kFileNotFound;
    }
    *handle = *free;
    *dataBytes = static_cast<uint32_t>(file->data.size());
    return status::kSuccess;
}

uint8_t FileStore::openWrite(const std::string& name, uint32_t sizeBytes, WriteKind kind, uint8_t* handle) {
    *handle = 0;
    auto free = freeHandle();
    if (!free) return status::kNoMoreHandles;
    if (!nameFits(name)) return status::kIllegalFileName;
    // The data kind is refused for names that call for linear storage, as the Normal kind derives
    // its linear flag from the same name test.
    if (kind == WriteKind::Data && isLinearFileName(name)) return status::kIllegalFileName;
    if (const StoredFile* existing = findListed(name))
        return heldByProgram(existing) ? status::kFileIsBusy : status::kFileExists;
    if (beingWritten(name)) return status::kFileExists;
    // Files still being written count too, so that closing them cannot push the table past its
    // limit.
    if (table_.size() + unlisted_.size() >= kMaxFiles) return status::kNoMoreFiles;
    if (writeHandleCount() >= kMaxWriteBuffers) return status::kNoWriteBuffers;

    // With no sector free at all the firmware's allocation ends in its undefined error, not in
    // "no space".
    if (flash_.freeSectorCount() == 0) return status::kUndefinedError;

    auto file = std::make_unique<StoredFile>();
    file->name = name;
    file->allocatedBytes = sizeBytes;
    file->linear = kind == WriteKind::Linear || (kind == WriteKind::Normal && isLinearFileName(name));
    file->dataFile = kind == WriteKind::Data;
    const auto allocated =
        flash_.allocate(FlashSectors::sectorsForFileSize(sizeBytes), file->linear, &file->sectors);
    // Comes before the two failure returns, so even a refused allocation brings the reported
    // figure up to date.
    refreshReportedFree();
    if (allocated == FlashSectors::AllocationResult::NoSpace) return status::kNoSpace;
    if (allocated == FlashSectors::AllocationResult::NoLinearSpace) return status::kNoLinearSpace;
    // Reserves at most 1 MiB ahead, so a huge declared size costs no memory by itself; the vector
    // still grows beyond that when bytes arrive.
    file->data.reserve(std::min<uint32_t>(sizeBytes, 1u << 20));
    // The raw pointer must be taken before the move below, which empties `file`; the object itself
    // keeps its address.
    handles_[*free] = Handle{HandleKind::Write, file.get(), 0, false, false, {}, -1};
    if (file->dataFile)
        insertAtTop(std::move(file));
    else
        unlisted_.push_back(std::move(file));
    *handle = *free;
    return status::kSuccess;
}

uint8_t FileStore::openAppend(const std::string& name, uint8_t* handle, uint32_t* availableBytes) {
    *handle = 0;
    *availableBytes = 0;
    auto free = freeHandle();
    if (!free) return status::kNoMoreHandles;
    if (!nameFits(name)) return status::kIllegalFileName;
    StoredFile* file = const_cast<StoredFile*>(findListed(name));
    if (!file) return status::kFileNotFound;
    const bool writing = std::any_of(handles_.begin(), handles_.end(), [file](const Handle& h) {
        return h.kind == HandleKind::Write && h.file == file;
    });
    if (writing) return status::kFileIsBusy;
    if (!file->dataFile) return status::kAppendNotPossible;
    // Past this point some room is left: 100 bytes declared and 40 written give 60 available.
    if (file->data.size() >= file->allocatedBytes) return status::kFileIsFull;
    if (writeHandleCount() >= kMaxWriteBuffers) return status::kNoWriteBuffers;
    handles_[*free] = Handle{HandleKind::Write, file, 0, false, false, {}, -1};
    *handle = *free;
    *availableBytes = file->allocatedBytes - static_cast<uint32_t>(file->data.size());
    return status::kSuccess;
}

uint8_t FileStore::read(uint8_t handle, uint16_t count, std::vector<uint8_t>* data, size_t* fileBytes) {
    data->assign(count, 0);
    if (fileBytes) *fileBytes = 0;
    if (handle >= kMaxHandles || handles_[handle].kind != HandleKind::Read) return status::kIllegalHandle;
    Handle& h = handles_[handle];
    // The position is clamped to the file's size so the unsigned subtraction cannot wrap. With 10
    // bytes, position 8 and count 5, two bytes are copied, three zeros stay, and the status is end
    // of file. A read that stops exactly at the end still succeeds.
    const size_t remaining = h.file->data.size() - std::min<size_t>(h.position, h.file->data.size());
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
    // Stored bytes never exceed the declared size, so this cannot wrap. With 90 of 100 bytes
    // stored, an offer of 16 has 10 accepted, and the overflow mark makes closeHandle drop the
    // file unless it is a data file.
    const size_t room = h.file->allocatedBytes - h.file->data.size();
    const size_t accepted = std::min(room, data.size());
    h.file->data.insert(h.file->data.end(), data.begin(),
                        data.begin() + static_cast<std::ptrdiff_t>(accepted));
    *writtenBytes = static_cast<uint16_t>(accepted);
    if (accepted < data.size()) {
        h.overflowed = true;
        return status::kEndOfFileExpected;
    }
    return status::kSuccess;
}

uint8_t FileStore::close(uint8_t handle) {
    if (handle >= kMaxHandles) return status::kSuccess;  // the firmware ignores such a handle
    if (handles_[handle].kind == HandleKind::Free) return status::kHandleAlreadyClosed;
    // The status is success even when the file was incomplete and is dropped.
    closeHandle(handle);
    return status::kSuccess;
}

// Unlike close, this removes a data file as well, including what it held before an openAppend. The
// reported free flash is not refreshed.
void FileStore::abandonWrite(uint8_t handle) {
    if (handle >= kMaxHandles || handles_[handle].kind != HandleKind::Write) return;
    StoredFile* file = handles_[handle].file;
    handles_[handle] = Handle{};
    discard(file);
}

uint8_t FileStore::remove(const std::string& name) {
    // The slot is only required to exist, not used. Removal takes one file a call, the newest
    // match.
    if (!freeHandle()) return status::kNoMoreHandles;
    if (!nameFits(name)) return status::kIllegalFileName;
    StoredFile* file = const_cast<StoredFile*>(findListed(name));
    if (!file) return status::kFileNotFound;
    // A search counts as holding the entry it last found, so that file cannot be removed until the
    // search moves on or is closed.
    if (isHeld(file)) return status::kFileIsBusy;
    discard(file);
    refreshReportedFree();
    return status::kSuccess;
}

// Starts one past the last find, which is entry 0 for a new search at -1. When nothing matches,
// the index stays as it was and the handle stays open. The size given is the declared one: a data
// file with 40 of 100 bytes shows 100 here but 40 in openRead.
uint8_t FileStore::searchFrom(Handle& handle, std::string* name, uint32_t* sizeBytes) {
    const NamePattern pattern(handle.pattern);
    for (size_t i = static_cast<size_t>(handle.tableIndex + 1); i < table_.size(); ++i) {
        if (pattern.matches(table_[i]->name)) {
            handle.tableIndex = static_cast<int>(i);
            *name = table_[i]->name;
            *sizeBytes = table_[i]->allocatedBytes;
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
    auto free = freeHandle();
    if (!free) return status::kNoMoreHandles;
    if (!nameFits(pattern)) return status::kIllegalFileName;
    // Built as a local so that a search without a match never occupies a slot.
    Handle search{HandleKind::Search, nullptr, 0, false, false, pattern, -1};
    uint8_t result = searchFrom(search, name, sizeBytes);
    if (result != status::kSuccess) return result;  // the handle is given back at once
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
    // Handles go first, as they point into the two lists cleared next; program handles are dropped
    // too.
    handles_.fill(Handle{});
    table_.clear();
    unlisted_.clear();
    flash_.releaseAll();
    refreshReportedFree();
}

std::optional<uint8_t> FileStore::holdForProgram(const StoredFile* file) {
    auto free = freeHandle();
    if (!free) return std::nullopt;
    // Being of the Read kind, it makes isHeld true, so remove refuses the file while the program
    // runs.
    handles_[*free] = Handle{HandleKind::Read, const_cast<StoredFile*>(file), 0, false, true, {}, -1};
    return free;
}

void FileStore::releaseProgramHandle(uint8_t handle) {
    // The mark is checked so that a slot since closed and reused by an ordinary open is left
    // alone.
    if (handle < kMaxHandles && handles_[handle].heldByProgram) handles_[handle] = Handle{};
}

uint8_t FileStore::add(const std::string& name, std::vector<uint8_t> data) {
    return addDataFile(name, std::move(data), 0);
}

uint8_t FileStore::addDataFile(const std::string& name, std::vector<uint8_t> data, uint32_t allocatedBytes) {
    // A size of 0 stands for "not a data file", and the size then becomes that of the data.
    const bool dataFile = allocatedBytes != 0;
    if (!dataFile) allocatedBytes = static_cast<uint32_t>(data.size());
    if (data.size() > allocatedBytes) return status::kEndOfFileExpected;
    uint8_t handle = 0;
    uint8_t result = openWrite(name, allocatedBytes, dataFile ? WriteKind::Data : WriteKind::Normal, &handle);
    if (result != status::kSuccess) return result;
    // Fills the file directly instead of through write(). A normal file then has exactly its
    // declared size, so close lists it; a data file may be shorter and stays in the table.
    handles_[handle].file->data = std::move(data);
    return close(handle);
}

}  // namespace nxtsim
