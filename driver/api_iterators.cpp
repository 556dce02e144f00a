// SPDX-License-Identifier: GPL-3.0-or-later
// File iterators (FIND FIRST / NEXT), module iterators (REQUEST FIRST / NEXT MODULE) and module
// objects. Both iterator kinds are advanced and destroyed through the file-iterator operations.
// The brick keeps a search handle open until it is closed, also after the last match, so the
// driver closes it when a listing runs out and when an iterator is destroyed before that.
#include <cstring>

#include "driver_state.h"
#include "nxt_driver.h"
#include "system_commands.h"
#include "telegram.h"

using namespace nxtdriver;

namespace {

// What tells a file search from a module search: its telegrams, its end, how its brick handle is
// given back, and the most matches a brick can list (its file table holds 127 files; firmware
// 1.29 has eleven modules; the bound leaves room for firmware versions with a few more).
struct FileSearch {
    using Object = FileIteratorObject;
    static constexpr HandleKind kKind = HandleKind::FileIterator;
    static constexpr uint8_t kFirstOpcode = syscmd::kFindFirst;
    static constexpr uint8_t kNextOpcode = syscmd::kFindNext;
    static constexpr int32_t kEndStatus = NXT_ERR_BRICK_FILE_NOT_FOUND;
    static constexpr uint32_t kMaxMatches = 127;
    static std::vector<uint8_t> encodeFirst(const char* pattern) { return syscmd::encodeFindFirst(pattern); }
    static std::vector<uint8_t> encodeNext(uint8_t handle) { return syscmd::encodeFindNext(handle); }
    static int32_t decode(std::span<const uint8_t> reply, uint8_t opcode, syscmd::FindReply* out) {
        return syscmd::decodeFind(reply, opcode, out);
    }
    // Nothing depends on a search's CLOSE reply: it goes without one, and the next answered
    // telegram shows it carried out (the connection sends one before it lets go, when none came).
    static int32_t close(BrickConnection& connection, uint8_t handle) {
        return connection.exchange(syscmd::encodeCloseWithoutReply(handle), nullptr);
    }
    // No match: the brick frees the search handle itself.
    static void afterNoMatch(BrickConnection&) {}
};

// Offers the same member names as FileSearch, because the templates below take either struct as
// their Search parameter. A member added to one and used in a template is needed in the other too.
struct ModuleSearch {
    using Object = ModuleIteratorObject;
    static constexpr HandleKind kKind = HandleKind::ModuleIterator;
    static constexpr uint8_t kFirstOpcode = syscmd::kRequestFirstModule;
    static constexpr uint8_t kNextOpcode = syscmd::kRequestNextModule;
    static constexpr int32_t kEndStatus = NXT_ERR_BRICK_MODULE_NOT_FOUND;
    static constexpr uint32_t kMaxMatches = 32;
    static std::vector<uint8_t> encodeFirst(const char* pattern) {
        return syscmd::encodeRequestFirstModule(pattern);
    }
    static std::vector<uint8_t> encodeNext(uint8_t handle) { return syscmd::encodeRequestNextModule(handle); }
    static int32_t decode(std::span<const uint8_t> reply, uint8_t opcode, syscmd::ModuleReply* out) {
        return syscmd::decodeModule(reply, opcode, out);
    }
    static int32_t close(BrickConnection& connection, uint8_t handle) {
        return request(connection, syscmd::encodeCloseModuleHandle(handle), syscmd::decodeCloseModuleHandle);
    }
    // The brick's one module search may stay taken after a search without a match.
    static void afterNoMatch(BrickConnection& connection) { close(connection, 0); }
};

// Runs before any telegram is sent, so a bad pattern never opens a search on the brick. A pattern
// of exactly kMaxFileNameBytes still passes, and module patterns obey the same limit as file
// patterns.
int32_t checkPattern(const char* pattern) {
    if (!pattern) return NXT_ERR_INVALID_ARGUMENT;
    if (std::strlen(pattern) > kMaxFileNameBytes) return NXT_ERR_NAME_TOO_LONG;
    return NXT_OK;
}

// Gives the search handle back to the brick. The caller holds the iterator's lock.
template <typename Search>
int32_t closeSearch(typename Search::Object& iterator) {
    // Cleared before the request goes out, so a failed close is not tried again by a later advance
    // or destroy. The current match stays in place and can still be read.
    iterator.searchOpen = false;
    return Search::close(*iterator.connection, iterator.current.handle);
}

// Moves the iterator to its next match under its lock, so two threads cannot continue the same
// search at once. On any status other than NXT_OK the current match stays as it was, and the
// getters go on returning the last good one.
template <typename Search>
int32_t advance(typename Search::Object& iterator) {
    std::lock_guard lock(iterator.mutex);
    if (!iterator.searchOpen) return Search::kEndStatus;  // the listing already ended
    // The reply goes into a local first. Decoding straight into iterator.current could damage the
    // handle that the close below still needs.
    typename Search::Object::Match next;
    int32_t status = request(*iterator.connection, Search::encodeNext(iterator.current.handle),
                             Search::decode, Search::kNextOpcode, &next);
    // The first match was counted as 1 by createIterator. For files, matchCount reaches 127 on the
    // 127th match, and one more successful reply finds 127 >= 127, closes the search and is
    // rejected instead of stored.
    if (status == NXT_OK && iterator.matchCount >= Search::kMaxMatches) {
        // More than a brick can hold: a brick answering wrongly, whose listing might never end.
        closeSearch<Search>(iterator);
        return NXT_ERR_MALFORMED_REPLY;
    }
    if (status == NXT_OK) {
        // The handle is replaced along with the rest of the match, so the following request uses
        // the handle from the latest reply.
        iterator.current = std::move(next);
        ++iterator.matchCount;
    } else if (status == Search::kEndStatus) {
        closeSearch<Search>(iterator);
    }
    return status;
}

template <typename Search>
int32_t createIterator(int32_t nxt, const char* pattern, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto brick = lookupBrick(nxt, status);
    if (!brick) return 0;
    if (status.set(checkPattern(pattern)) != NXT_OK) return 0;
    auto iterator = std::make_shared<typename Search::Object>();
    iterator->connection = brick->connection();
    const int32_t found = request(*iterator->connection, Search::encodeFirst(pattern), Search::decode,
                                  Search::kFirstOpcode, &iterator->current);
    if (found == Search::kEndStatus) Search::afterNoMatch(*iterator->connection);
    if (status.set(found) != NXT_OK) return 0;
    iterator->searchOpen = true;
    iterator->matchCount = 1;
    const int32_t handle = DriverState::instance().add(Search::kKind, iterator, status.get());
    if (handle == 0) closeSearch<Search>(*iterator);
    return handle;
}

// False, with the status set, for an iterator of another brick.
template <typename Search>
bool destroyIterator(const BrickObject& brick, typename Search::Object& iterator, StatusSlot& status) {
    if (!brick.owns(iterator.connection)) return status.set(NXT_ERR_INVALID_ARGUMENT), false;
    std::lock_guard lock(iterator.mutex);
    if (iterator.searchOpen) status.set(closeSearch<Search>(iterator));
    return true;
}

}  // namespace

extern "C" {

int32_t nFANTOM100_iNXT_createFileIterator(int32_t nxt, const char* pattern, int32_t* statusOut) {
    return createIterator<FileSearch>(nxt, pattern, statusOut);
}

int32_t nFANTOM100_iNXT_createModuleIterator(int32_t nxt, const char* pattern, int32_t* statusOut) {
    return createIterator<ModuleSearch>(nxt, pattern, statusOut);
}

void nFANTOM100_iNXT_destroyFileIterator(int32_t nxt, int32_t iteratorHandle, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto brick = lookupBrick(nxt, status);
    if (!brick) return;
    DriverState& state = DriverState::instance();
    HandleKind kind;
    // The lookup accepts both kinds and returns an untyped pointer, so kind alone decides which
    // cast below is valid. Holding the pointer also keeps the object and its mutex alive until
    // this function ends.
    std::shared_ptr<void> object = state.lookup(
        iteratorHandle, {HandleKind::FileIterator, HandleKind::ModuleIterator}, &kind, status.get());
    if (!object) return;
    const bool ours = kind == HandleKind::FileIterator
                          ? destroyIterator<FileSearch>(
                                *brick, *std::static_pointer_cast<FileIteratorObject>(object), status)
                          : destroyIterator<ModuleSearch>(
                                *brick, *std::static_pointer_cast<ModuleIteratorObject>(object), status);
    // Removed only after the search was closed and the lock released. A thread that had already
    // looked up the iterator and was waiting for the lock finds searchOpen false and gets the end
    // status.
    if (ours) state.remove(iteratorHandle);
}

void nFANTOM100_iFileIterator_advance(int32_t iteratorHandle, int32_t* statusOut) {
    StatusSlot status(statusOut);
    HandleKind kind;
    std::shared_ptr<void> object = DriverState::instance().lookup(
        iteratorHandle, {HandleKind::FileIterator, HandleKind::ModuleIterator}, &kind, status.get());
    if (!object) return;
    if (kind == HandleKind::FileIterator) {
        status.set(advance<FileSearch>(*std::static_pointer_cast<FileIteratorObject>(object)));
    } else {
        status.set(advance<ModuleSearch>(*std::static_pointer_cast<ModuleIteratorObject>(object)));
    }
}

void nFANTOM100_iFileIterator_getName(int32_t iteratorHandle, char* name, int32_t* statusOut) {
    StatusSlot status(statusOut);
    // Cleared before the handle is looked up, so the caller has an empty string even when the call
    // fails. The buffer must hold at least NXT_NAME_BUFFER_SIZE bytes.
    if (name) std::memset(name, 0, NXT_NAME_BUFFER_SIZE);
    auto iterator = DriverState::instance().get<FileIteratorObject>(iteratorHandle, HandleKind::FileIterator,
                                                                    status.get());
    if (!iterator) return;
    if (!name) return (void)status.set(NXT_ERR_INVALID_ARGUMENT);
    // Keeps a concurrent advance from replacing the name while it is being copied.
    std::lock_guard lock(iterator->mutex);
    copyName(iterator->current.name, name);
}

// Returns 0 for a bad handle, which looks the same as an empty file, so callers need the status to
// tell them apart.
uint32_t nFANTOM100_iFileIterator_getSize(int32_t iteratorHandle, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto iterator = DriverState::instance().get<FileIteratorObject>(iteratorHandle, HandleKind::FileIterator,
                                                                    status.get());
    if (!iterator) return 0;
    std::lock_guard lock(iterator->mutex);
    return iterator->current.sizeBytes;
}

void nFANTOM100_iModuleIterator_getName(int32_t moduleIterator, char* name, int32_t* statusOut) {
    StatusSlot status(statusOut);
    if (name) std::memset(name, 0, NXT_NAME_BUFFER_SIZE);
    auto iterator = DriverState::instance().get<ModuleIteratorObject>(
        moduleIterator, HandleKind::ModuleIterator, status.get());
    if (!iterator) return;
    if (!name) return (void)status.set(NXT_ERR_INVALID_ARGUMENT);
    std::lock_guard lock(iterator->mutex);
    copyName(iterator->current.name, name);
}

// Makes an independent module object from the current match. It has its own copy of the data and
// its own hold on the connection, so advancing or destroying the iterator later does not change
// it. Each successful call registers another object, to be given back through destroyModule.
int32_t nFANTOM100_iModuleIterator_getModule(int32_t moduleIterator, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto iterator = DriverState::instance().get<ModuleIteratorObject>(
        moduleIterator, HandleKind::ModuleIterator, status.get());
    if (!iterator) return 0;
    auto module = std::make_shared<ModuleObject>();
    module->connection = iterator->connection;
    {
        // The lock covers just the copy of the match and is released before the module is
        // registered. The connection is read outside it because nothing here changes it once the
        // iterator has been created.
        std::lock_guard lock(iterator->mutex);
        module->module = iterator->current;
    }
    return DriverState::instance().add(HandleKind::Module, module, status.get());
}

void nFANTOM100_iNXT_destroyModule(int32_t nxt, int32_t moduleHandle, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto brick = lookupBrick(nxt, status);
    if (!brick) return;
    auto module = DriverState::instance().get<ModuleObject>(moduleHandle, HandleKind::Module, status.get());
    if (!module) return;
    if (!brick->owns(module->connection)) return (void)status.set(NXT_ERR_INVALID_ARGUMENT);
    DriverState::instance().remove(moduleHandle);
}

uint32_t nFANTOM100_iModule_getModuleSize(int32_t moduleHandle, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto module = DriverState::instance().get<ModuleObject>(moduleHandle, HandleKind::Module, status.get());
    return module ? module->module.moduleSizeBytes : 0;
}

uint32_t nFANTOM100_iModule_getModuleID(int32_t moduleHandle, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto module = DriverState::instance().get<ModuleObject>(moduleHandle, HandleKind::Module, status.get());
    return module ? module->module.moduleId : 0;
}

}  // extern "C"
