// SPDX-License-Identifier: GPL-3.0-or-later
// The handle table and the registry of open brick connections.
#include "driver_state.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "nxt_driver.h"

namespace nxtdriver {

// Keeps handles and open connections in tables guarded by one mutex, and opens, shares or closes
// the connections. A handle's entry owns its object, and the connection table holds only weak
// pointers, so a connection lives as long as some object or caller still uses it. Opening takes
// connectMutex_ first and mutex_ only for short stretches, so lookups go on while a device is slow
// to answer. A brick whose link is lost goes back through connect and keeps its handle number.
DriverState& DriverState::instance() {
    static DriverState state;
    return state;
}

void DriverState::start() {
    std::lock_guard lock(mutex_);
    started_ = true;
}

// Empties the tables under the lock by swapping them into locals, so that objects are destroyed
// and connections closed without it.
void DriverState::stop() {
    std::map<int32_t, Entry> handles;
    std::vector<std::shared_ptr<BrickConnection>> connections;
    std::shared_ptr<UsbContext> usb;  // ends after the connections that use it
    {
        std::lock_guard lock(mutex_);
        // Cleared together with the tables: a connect still opening its device tests this flag
        // again before it registers the result.
        started_ = false;
        usb.swap(usb_);
        handles.swap(handles_);
        for (auto& [key, weak] : connections_) {
            // The strong pointer keeps the connection alive until close has run on it, even if its
            // last user lets go meanwhile.
            if (std::shared_ptr<BrickConnection> connection = weak.lock()) connections.push_back(connection);
        }
        connections_.clear();
        openHandles_.clear();
    }
    // Outside the table's lock: closing waits for an exchange in flight on that connection.
    for (const std::shared_ptr<BrickConnection>& connection : connections) connection->close();
}

std::shared_ptr<UsbContext> DriverState::usbContext() {
    std::lock_guard lock(mutex_);
    // Opening under the lock keeps two first callers from making two contexts. A failed open
    // leaves usb_ null, so the next call tries again.
    if (started_ && !usb_) usb_ = UsbContext::open();
    return usb_;
}

bool DriverState::isStarted() {
    std::lock_guard lock(mutex_);
    return started_;
}

// The buffer must have its full size even for a short text, since all of it is zeroed. With 256
// bytes, a text of 300 is cut to 255 and the last zero stays.
void copyName(const std::string& text, char* buffer) {
    std::memset(buffer, 0, NXT_NAME_BUFFER_SIZE);
    std::memcpy(buffer, text.data(), std::min(text.size(), size_t{NXT_NAME_BUFFER_SIZE - 1}));
}

int32_t BrickObject::reconnect() {
    if (!connection()->lost()) return NXT_OK;
    if (!resource_) return NXT_ERR_LINK_LOST;
    // Opened outside the object's lock: the opening exchanges with the brick (leftover handles).
    int32_t status = NXT_OK;
    // Going through connect means that a second handle to the same lost device gets the connection
    // the first one already reopened.
    std::shared_ptr<BrickConnection> opened = DriverState::instance().connect(*resource_, usb_, &status);
    if (!opened) return status != NXT_OK ? status : NXT_ERR_LINK_LOST;
    std::lock_guard lock(mutex_);
    // Dropping dead entries here keeps the list from growing with each reconnect.
    std::erase_if(earlierConnections_,
                  [](const std::weak_ptr<BrickConnection>& earlier) { return earlier.expired(); });
    // Must come before the next line replaces connection_, or owns would no longer recognise files
    // and searches made on the old connection.
    earlierConnections_.push_back(connection_);
    connection_ = std::move(opened);
    return NXT_OK;
}

bool BrickObject::owns(const std::shared_ptr<BrickConnection>& made) const {
    std::lock_guard lock(mutex_);
    if (made == connection_) return true;
    return std::any_of(earlierConnections_.begin(), earlierConnections_.end(),
                       [&](const std::weak_ptr<BrickConnection>& earlier) { return earlier.lock() == made; });
}

std::shared_ptr<BrickObject> lookupBrick(int32_t nxt, StatusSlot& status) {
    return DriverState::instance().get<BrickObject>(nxt, HandleKind::Brick, status.get());
}

int32_t DriverState::add(HandleKind kind, std::shared_ptr<void> object, int32_t* status) {
    std::lock_guard lock(mutex_);
    if (!started_) {
        *status = NXT_ERR_NOT_STARTED;
        return 0;
    }
    if (lastHandle_ == INT32_MAX) {
        *status = NXT_ERR_INVALID_HANDLE;  // two billion handles: none is ever reused
        return 0;
    }
    // The first handle is 1, which leaves 0 free to mean failure.
    const int32_t handle = ++lastHandle_;
    handles_.emplace(handle, Entry{kind, std::move(object)});
    *status = NXT_OK;
    return handle;
}

// The returned pointer keeps the object alive even if another thread removes the handle meanwhile.
// *found is written only on a match.
std::shared_ptr<void> DriverState::lookup(int32_t handle, std::initializer_list<HandleKind> kinds,
                                          HandleKind* found, int32_t* status) {
    std::lock_guard lock(mutex_);
    if (!started_) {
        *status = NXT_ERR_NOT_STARTED;
        return nullptr;
    }
    const auto entry = handle > 0 ? handles_.find(handle) : handles_.end();
    if (entry == handles_.end()) {
        *status = NXT_ERR_INVALID_HANDLE;
        return nullptr;
    }
    for (HandleKind kind : kinds) {
        if (entry->second.kind == kind) {
            *found = kind;
            *status = NXT_OK;
            return entry->second.object;
        }
    }
    *status = NXT_ERR_WRONG_HANDLE_KIND;
    return nullptr;
}

bool DriverState::remove(int32_t handle) {
    std::shared_ptr<void> object;  // released after the lock: an object may own a connection
    std::lock_guard lock(mutex_);
    const auto entry = handles_.find(handle);
    if (entry == handles_.end()) return false;
    object = std::move(entry->second.object);
    handles_.erase(entry);
    return true;
}

// Makes the same test as connect, but does not wait for an opening in progress, so it is false
// until that one is registered.
bool DriverState::isConnected(const std::string& connectionKey) {
    std::lock_guard lock(mutex_);
    const auto known = connections_.find(connectionKey);
    if (known == connections_.end()) return false;
    const std::shared_ptr<BrickConnection> connection = known->second.lock();
    return connection && !connection->lost();
}

std::shared_ptr<BrickConnection> DriverState::connect(const Resource& resource,
                                                      const std::shared_ptr<UsbContext>& usb,
                                                      int32_t* status) {
    // Held for the whole opening: a second caller for the same device waits here, then finds the
    // first one's connection below.
    std::lock_guard opening(connectMutex_);
    std::shared_ptr<OpenBrickHandles> openHandles;
    {
        std::lock_guard lock(mutex_);
        if (!started_) {
            *status = NXT_ERR_NOT_STARTED;
            return nullptr;
        }
        const auto known = connections_.find(resource.connectionKey);
        if (known != connections_.end()) {
            std::shared_ptr<BrickConnection> connection = known->second.lock();
            if (connection && !connection->lost()) {
                *status = NXT_OK;
                return connection;
            }
            // A lost connection has already released its device; a new one may claim it.
            connections_.erase(known);
        }
        // Resources with the same brickKey share one record even when their connectionKeys differ.
        // The reference is used only under the lock; the copy in openHandles goes on to the
        // connection.
        std::shared_ptr<OpenBrickHandles>& handlesOfDevice =
            openHandles_[resource.brickKey.empty() ? resource.connectionKey : resource.brickKey];
        if (!handlesOfDevice) handlesOfDevice = std::make_shared<OpenBrickHandles>(resource.brickKey);
        openHandles = handlesOfDevice;
    }
    int32_t openStatus = NXT_OK;
    std::unique_ptr<Transport> transport = openResourceTransport(resource, usb, &openStatus);
    if (!transport) {
        *status = openStatus != NXT_OK ? openStatus : NXT_ERR_OPEN_FAILED;
        return nullptr;
    }
    auto connection =
        std::make_shared<BrickConnection>(std::move(transport), resource.connectionKey, openHandles);
    // Done before the connection is registered, so no other caller can get it from the table
    // during the cleanup.
    connection->releaseLeftoverHandles();
    // A brick that stopped answering there is gone; opening it must not look like success.
    if (connection->lost()) {
        *status = NXT_ERR_LINK_LOST;
        return nullptr;
    }
    std::lock_guard lock(mutex_);
    // A stop during the opening has already gone through the table; a connection added now would
    // escape its closing.
    if (!started_) {
        *status = NXT_ERR_NOT_STARTED;
        return nullptr;
    }
    connections_[resource.connectionKey] = connection;
    *status = NXT_OK;
    return connection;
}

std::shared_ptr<BrickConnection> DriverState::adopt(std::unique_ptr<Transport> transport, int32_t* status) {
    std::lock_guard lock(mutex_);
    if (!started_) {
        *status = NXT_ERR_NOT_STARTED;
        return nullptr;
    }
    // The counter gives each adopted transport its own key ("adopted:1", "adopted:2"), so none
    // replaces another in the table.
    const std::string key = "adopted:" + std::to_string(++adoptedCount_);
    auto connection = std::make_shared<BrickConnection>(std::move(transport), key);
    connections_[key] = connection;
    *status = NXT_OK;
    return connection;
}

}  // namespace nxtdriver
