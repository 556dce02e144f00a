// SPDX-License-Identifier: GPL-3.0-or-later
// The driver's one piece of shared state: whether it is started, the table of every handle it has
// given out (each with its kind), and the open brick connections, so that a second open of the
// same device shares the first one's connection. All of it is thread-safe.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "connection.h"
#include "discovery.h"
#include "nxt_driver.h"
#include "system_commands.h"

namespace nxtdriver {

enum class HandleKind { NxtIterator, Brick, File, FileIterator, ModuleIterator, Module, BootRom };

// ---- The objects behind the handles. Each one that changes has its own lock, taken before the
// connection's lock and never after it.

struct NxtIteratorObject {
    std::mutex mutex;
    BrickSearch search;
    size_t index = 0;
};

// A brick handle: its connection, and the device it was opened from, so that a lost connection
// can be opened again for it alone (files, searches and other handles of the lost one stay lost:
// the brick handles they held may be another's by now).
class BrickObject {
public:
    BrickObject(std::shared_ptr<BrickConnection> connection, std::optional<Resource> resource,
                std::shared_ptr<UsbContext> usb)
        : connection_(std::move(connection)), resource_(std::move(resource)), usb_(std::move(usb)) {}

    std::shared_ptr<BrickConnection> connection() const {
        std::lock_guard lock(mutex_);
        return connection_;
    }
    // Whether objects made on `made` (files, searches, modules) are this brick's: made on its
    // connection, or on one it had before a reconnect.
    bool owns(const std::shared_ptr<BrickConnection>& made) const;
    // NXT_OK when the connection works, the old one or a new one to the same device; else the
    // status of the attempt (NXT_ERR_LINK_LOST for a brick opened on no device of its own).
    int32_t reconnect();

private:
    mutable std::mutex mutex_;
    std::shared_ptr<BrickConnection> connection_;
    std::vector<std::weak_ptr<BrickConnection>> earlierConnections_;
    const std::optional<Resource> resource_;
    const std::shared_ptr<UsbContext> usb_;
};

enum class FileMode { Closed, Reading, Writing };

struct FileObject {
    std::shared_ptr<BrickConnection> connection;
    const std::string name;
    std::mutex mutex;
    FileMode mode = FileMode::Closed;
    uint8_t brickHandle = 0;
    // False for an empty file opened for reading: the brick cannot open those, so the driver
    // reads them without a brick handle and has nothing to CLOSE.
    bool holdsBrickHandle = false;
    uint32_t sizeBytes = 0;      // declared for writing, reported by OPEN READ for reading
    uint32_t positionBytes = 0;  // bytes moved since opening
    bool replied = false;        // writing with a reply to each WRITE

    FileObject(std::shared_ptr<BrickConnection> c, std::string n)
        : connection(std::move(c)), name(std::move(n)) {}
};

// A file search (FIND FIRST / NEXT) or a module search (REQUEST FIRST / NEXT MODULE), standing
// on its current match.
template <typename M>
struct SearchIteratorObject {
    using Match = M;
    std::shared_ptr<BrickConnection> connection;
    std::mutex mutex;
    bool searchOpen = false;  // the brick still holds the search handle
    M current;
    uint32_t matchCount = 0;  // matches delivered so far, the first one included
};
using FileIteratorObject = SearchIteratorObject<syscmd::FindReply>;
using ModuleIteratorObject = SearchIteratorObject<syscmd::ModuleReply>;

struct ModuleObject {
    std::shared_ptr<BrickConnection> connection;  // the brick it was listed on
    syscmd::ModuleReply module;                   // a snapshot taken from the iterator
};

// ---- The table.

class DriverState {
public:
    static DriverState& instance();

    void start();
    bool isStarted();
    // Invalidates every handle and closes every connection, after any exchange in flight.
    void stop();

    // A new handle for the object, or 0 with *status (NXT_ERR_NOT_STARTED).
    int32_t add(HandleKind kind, std::shared_ptr<void> object, int32_t* status);

    // The object of the handle when it is of the kind, else null with *status set.
    template <typename T>
    std::shared_ptr<T> get(int32_t handle, HandleKind kind, int32_t* status) {
        HandleKind found;
        return std::static_pointer_cast<T>(lookup(handle, {kind}, &found, status));
    }
    // The object when its kind is one of kinds; *found tells which.
    std::shared_ptr<void> lookup(int32_t handle, std::initializer_list<HandleKind> kinds, HandleKind* found,
                                 int32_t* status);
    // Removes the handle; false when it was not there.
    bool remove(int32_t handle);

    // The open connection to the resource's device, or a new one. Serialised, so that the same
    // device is never claimed twice. nullptr with *status on failure.
    std::shared_ptr<BrickConnection> connect(const Resource& resource, const std::shared_ptr<UsbContext>& usb,
                                             int32_t* status);
    // Whether connect would share a live connection to that device rather than open one.
    bool isConnected(const std::string& connectionKey);
    // The driver's one libusb context, made at the first call after start; null without USB
    // (asked again at the next call).
    std::shared_ptr<UsbContext> usbContext();
    // Wraps a transport made elsewhere (tests) in a connection of its own.
    std::shared_ptr<BrickConnection> adopt(std::unique_ptr<Transport> transport, int32_t* status);

private:
    struct Entry {
        HandleKind kind;
        std::shared_ptr<void> object;
    };

    std::mutex mutex_;
    bool started_ = false;
    int32_t lastHandle_ = 0;  // handles count up across restarts and are never reused
    std::map<int32_t, Entry> handles_;
    std::map<std::string, std::weak_ptr<BrickConnection>> connections_;
    // Per brick (Resource::brickKey), what its connections left taken on it; outlives a lost
    // connection.
    std::map<std::string, std::shared_ptr<OpenBrickHandles>> openHandles_;
    std::mutex connectMutex_;          // held while a connection is being opened
    std::shared_ptr<UsbContext> usb_;  // guarded by mutex_
    uint64_t adoptedCount_ = 0;
};

// A caller of an operation may pass no status; the operation then reports into a slot of its
// own. Everything below the operations takes the slot's pointer, which is never null.
class StatusSlot {
public:
    explicit StatusSlot(int32_t* status) : status_(status ? status : &own_) { *status_ = 0; }
    int32_t* get() const { return status_; }
    int32_t set(int32_t value) { return *status_ = value; }

private:
    int32_t own_ = 0;
    int32_t* status_;
};

// The brick object of a brick handle, or null with the status set.
std::shared_ptr<BrickObject> lookupBrick(int32_t nxt, StatusSlot& status);

// One exchange of a telegram that wants a reply, the reply then handed to decode together with
// the extra arguments: decode(reply, args...) returns a status. The result is the exchange's
// failure, else decode's result. The reply lives only as long as the call.
template <typename Decode, typename... Args>
int32_t request(BrickConnection& connection, const std::vector<uint8_t>& telegram, Decode&& decode,
                Args&&... args) {
    std::vector<uint8_t> reply;
    const int32_t status = connection.exchange(telegram, &reply);
    if (status != NXT_OK) return status;
    return decode(std::span<const uint8_t>(reply), std::forward<Args>(args)...);
}

// Fills one of the callers' 256-byte name buffers: zeros, then the text, cut to leave the NUL.
void copyName(const std::string& text, char* buffer);

}  // namespace nxtdriver
