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

void copyName(const std::string& text, char* buffer) {
    std::memset(buffer, 0, NXT_NAME_BUFFER_SIZE);
    std::memcpy(buffer, text.data(), std::min(text.size(), size_t{NXT_NAME_BUFFER_SIZE - 1}));
}

int32_t checkPattern(const char* pattern) {
    if (!pattern) return NXT_ERR_INVALID_ARGUMENT;
    if (std::strlen(pattern) > kMaxFileNameBytes) return NXT_ERR_NAME_TOO_LONG;
    return NXT_OK;
}

int32_t closeFileSearch(FileIteratorObject& iterator) {
    std::vector<uint8_t> reply;
    int32_t status =
        exchangeWithReply(*iterator.connection, syscmd::encodeClose(iterator.current.handle), reply);
    syscmd::HandleReply closed;
    if (status == NXT_OK) status = syscmd::decodeClose(reply, &closed);
    iterator.searchOpen = false;
    return status;
}

int32_t closeModuleSearch(BrickConnection& connection, uint8_t handle) {
    std::vector<uint8_t> reply;
    const int32_t status = exchangeWithReply(connection, syscmd::encodeCloseModuleHandle(handle), reply);
    return status == NXT_OK ? syscmd::decodeCloseModuleHandle(reply) : status;
}

int32_t advanceFiles(FileIteratorObject& iterator) {
    std::lock_guard lock(iterator.mutex);
    if (!iterator.searchOpen) return NXT_ERR_BRICK_FILE_NOT_FOUND;  // the listing already ended
    std::vector<uint8_t> reply;
    int32_t status =
        exchangeWithReply(*iterator.connection, syscmd::encodeFindNext(iterator.current.handle), reply);
    if (status != NXT_OK) return status;
    syscmd::FindReply next;
    status = syscmd::decodeFind(reply, syscmd::kFindNext, &next);
    if (status == NXT_OK) {
        iterator.current = std::move(next);
    } else if (status == syscmd::statusFromBrickByte(syscmd::kStatusFileNotFound)) {
        closeFileSearch(iterator);
    }
    return status;
}

int32_t advanceModules(ModuleIteratorObject& iterator) {
    std::lock_guard lock(iterator.mutex);
    if (!iterator.searchOpen) return NXT_ERR_BRICK_MODULE_NOT_FOUND;
    std::vector<uint8_t> reply;
    int32_t status = exchangeWithReply(*iterator.connection,
                                       syscmd::encodeRequestNextModule(iterator.current.handle), reply);
    if (status != NXT_OK) return status;
    syscmd::ModuleReply next;
    status = syscmd::decodeModule(reply, syscmd::kRequestNextModule, &next);
    if (status == NXT_OK) {
        iterator.current = std::move(next);
    } else if (status == syscmd::statusFromBrickByte(syscmd::kStatusModuleNotFound)) {
        closeModuleSearch(*iterator.connection, iterator.current.handle);
        iterator.searchOpen = false;
    }
    return status;
}

}  // namespace

extern "C" {

int32_t nFANTOM100_iNXT_createFileIterator(int32_t nxt, const char* pattern, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto brick = lookupBrick(nxt, status);
    if (!brick) return 0;
    if (status.set(checkPattern(pattern)) != NXT_OK) return 0;
    std::vector<uint8_t> reply;
    if (status.set(exchangeWithReply(*brick->connection, syscmd::encodeFindFirst(pattern), reply)) != NXT_OK) {
        return 0;
    }
    auto iterator = std::make_shared<FileIteratorObject>();
    iterator->connection = brick->connection;
    // No match: the brick frees the search handle itself.
    if (status.set(syscmd::decodeFind(reply, syscmd::kFindFirst, &iterator->current)) != NXT_OK) return 0;
    iterator->searchOpen = true;
    const int32_t handle = DriverState::instance().add(HandleKind::FileIterator, iterator, status.get());
    if (handle == 0) closeFileSearch(*iterator);
    return handle;
}

int32_t nFANTOM100_iNXT_createModuleIterator(int32_t nxt, const char* pattern, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto brick = lookupBrick(nxt, status);
    if (!brick) return 0;
    if (status.set(checkPattern(pattern)) != NXT_OK) return 0;
    std::vector<uint8_t> reply;
    if (status.set(exchangeWithReply(*brick->connection, syscmd::encodeRequestFirstModule(pattern),
                                     reply)) != NXT_OK) {
        return 0;
    }
    auto iterator = std::make_shared<ModuleIteratorObject>();
    iterator->connection = brick->connection;
    const int32_t found = syscmd::decodeModule(reply, syscmd::kRequestFirstModule, &iterator->current);
    if (found == syscmd::statusFromBrickByte(syscmd::kStatusModuleNotFound)) {
        // The brick's one module search may stay taken after a search without a match.
        closeModuleSearch(*brick->connection, 0);
    }
    if (status.set(found) != NXT_OK) return 0;
    iterator->searchOpen = true;
    const int32_t handle = DriverState::instance().add(HandleKind::ModuleIterator, iterator, status.get());
    if (handle == 0) closeModuleSearch(*brick->connection, iterator->current.handle);
    return handle;
}

void nFANTOM100_iNXT_destroyFileIterator(int32_t nxt, int32_t iteratorHandle, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto brick = lookupBrick(nxt, status);
    if (!brick) return;
    DriverState& state = DriverState::instance();
    HandleKind kind;
    std::shared_ptr<void> object =
        state.lookup(iteratorHandle, {HandleKind::FileIterator, HandleKind::ModuleIterator}, &kind, status.get());
    if (!object) return;
    if (kind == HandleKind::FileIterator) {
        auto& iterator = *std::static_pointer_cast<FileIteratorObject>(object);
        if (iterator.connection != brick->connection) return (void)status.set(NXT_ERR_INVALID_ARGUMENT);
        std::lock_guard lock(iterator.mutex);
        if (iterator.searchOpen) status.set(closeFileSearch(iterator));
    } else {
        auto& iterator = *std::static_pointer_cast<ModuleIteratorObject>(object);
        if (iterator.connection != brick->connection) return (void)status.set(NXT_ERR_INVALID_ARGUMENT);
        std::lock_guard lock(iterator.mutex);
        if (iterator.searchOpen) {
            status.set(closeModuleSearch(*iterator.connection, iterator.current.handle));
            iterator.searchOpen = false;
        }
    }
    state.remove(iteratorHandle);
}

void nFANTOM100_iFileIterator_advance(int32_t iteratorHandle, int32_t* statusOut) {
    StatusSlot status(statusOut);
    HandleKind kind;
    std::shared_ptr<void> object = DriverState::instance().lookup(
        iteratorHandle, {HandleKind::FileIterator, HandleKind::ModuleIterator}, &kind, status.get());
    if (!object) return;
    if (kind == HandleKind::FileIterator) {
        status.set(advanceFiles(*std::static_pointer_cast<FileIteratorObject>(object)));
    } else {
        status.set(advanceModules(*std::static_pointer_cast<ModuleIteratorObject>(object)));
    }
}

void nFANTOM100_iFileIterator_getName(int32_t iteratorHandle, char* name, int32_t* statusOut) {
    StatusSlot status(statusOut);
    if (name) std::memset(name, 0, NXT_NAME_BUFFER_SIZE);
    auto iterator =
        DriverState::instance().get<FileIteratorObject>(iteratorHandle, HandleKind::FileIterator, status.get());
    if (!iterator) return;
    if (!name) return (void)status.set(NXT_ERR_INVALID_ARGUMENT);
    std::lock_guard lock(iterator->mutex);
    copyName(iterator->current.name, name);
}

uint32_t nFANTOM100_iFileIterator_getSize(int32_t iteratorHandle, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto iterator =
        DriverState::instance().get<FileIteratorObject>(iteratorHandle, HandleKind::FileIterator, status.get());
    if (!iterator) return 0;
    std::lock_guard lock(iterator->mutex);
    return iterator->current.sizeBytes;
}

void nFANTOM100_iModuleIterator_getName(int32_t moduleIterator, char* name, int32_t* statusOut) {
    StatusSlot status(statusOut);
    if (name) std::memset(name, 0, NXT_NAME_BUFFER_SIZE);
    auto iterator = DriverState::instance().get<ModuleIteratorObject>(moduleIterator,
                                                                      HandleKind::ModuleIterator, status.get());
    if (!iterator) return;
    if (!name) return (void)status.set(NXT_ERR_INVALID_ARGUMENT);
    std::lock_guard lock(iterator->mutex);
    copyName(iterator->current.name, name);
}

int32_t nFANTOM100_iModuleIterator_getModule(int32_t moduleIterator, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto iterator = DriverState::instance().get<ModuleIteratorObject>(moduleIterator,
                                                                      HandleKind::ModuleIterator, status.get());
    if (!iterator) return 0;
    auto module = std::make_shared<ModuleObject>();
    module->connection = iterator->connection;
    {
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
    if (module->connection != brick->connection) return (void)status.set(NXT_ERR_INVALID_ARGUMENT);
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
