// SPDX-License-Identifier: GPL-3.0-or-later
// The driver's start and stop, the NXT iterator over a brick search, opening and letting go of
// a brick, and Bluetooth pairing.
#include <cstring>
#include <optional>

#include "bluetooth.h"
#include "discovery.h"
#include "driver_state.h"
#include "nxt_driver.h"
#include "trace.h"

using namespace nxtdriver;

namespace {

// The brick a search stands on, copied out under the search's lock, with the USB context to open
// it through.
struct CurrentResource {
    Resource resource;
    std::shared_ptr<UsbContext> usb;
};
// Empty means the lookup failed and has already put its error in status, so callers just return.
// Handing out copies lets them do slow work, such as connecting, without the iterator's lock,
// while another thread may advance the same iterator.
std::optional<CurrentResource> currentResource(int32_t nxtIterator, StatusSlot& status) {
    auto iterator =
        DriverState::instance().get<NxtIteratorObject>(nxtIterator, HandleKind::NxtIterator, status.get());
    if (!iterator) return std::nullopt;
    std::lock_guard lock(iterator->mutex);
    // The index is in range here: a search that found nothing never becomes an iterator, and
    // advance stops at the last brick.
    return CurrentResource{iterator->search.resources[iterator->index], iterator->search.usb};
}

// `resource` (with `usb`): the device to open again when the connection is lost.
int32_t addBrick(std::shared_ptr<BrickConnection> connection, StatusSlot& status,
                 std::optional<Resource> resource = std::nullopt, std::shared_ptr<UsbContext> usb = nullptr) {
    auto brick = std::make_shared<BrickObject>(std::move(connection), std::move(resource), std::move(usb));
    return DriverState::instance().add(HandleKind::Brick, brick, status.get());
}

}  // namespace

extern "C" {

void sdk_init(void) {
    // Tracing starts before the driver and stops after it, so the driver's own start and stop fall
    // inside the trace.
    startTrace();
    DriverState::instance().start();
}

void sdk_close(void) {
    DriverState::instance().stop();
    stopTrace();
}

// The search runs to its end within this call; the iterator then walks a fixed list of results.
// Every failure returns 0 with the reason in the status.
int32_t nFANTOM100_createNXTIterator(uint8_t searchBluetooth, uint32_t bluetoothSearchTimeoutMs,
                                     int32_t* statusOut) {
    StatusSlot status(statusOut);
    DriverState& state = DriverState::instance();
    // The comma expression stores the status first and then gives 0 as the return value.
    if (!state.isStarted()) return status.set(NXT_ERR_NOT_STARTED), 0;
    auto iterator = std::make_shared<NxtIteratorObject>();
    iterator->search = searchForBricks(state.usbContext(), searchBluetooth != 0, bluetoothSearchTimeoutMs);
    // Refusing an empty result here lets the other iterator functions index the list without
    // checking for emptiness.
    if (iterator->search.resources.empty()) return status.set(NXT_ERR_NO_BRICK_FOUND), 0;
    return state.add(HandleKind::NxtIterator, iterator, status.get());
}

void nFANTOM100_iNXTIterator_getName(int32_t nxtIterator, char* resourceName, int32_t* statusOut) {
    StatusSlot status(statusOut);
    // Cleared before the handle is looked up, so a failed call leaves an empty string. The
    // caller's buffer must have room for NXT_NAME_BUFFER_SIZE bytes, whatever the length of the
    // name.
    if (resourceName) std::memset(resourceName, 0, NXT_NAME_BUFFER_SIZE);
    auto iterator =
        DriverState::instance().get<NxtIteratorObject>(nxtIterator, HandleKind::NxtIterator, status.get());
    if (!iterator) return;
    if (!resourceName) return (void)status.set(NXT_ERR_INVALID_ARGUMENT);
    std::lock_guard lock(iterator->mutex);
    copyName(iterator->search.resources[iterator->index].name, resourceName);
}

void nFANTOM100_iNXTIterator_advance(int32_t nxtIterator, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto iterator =
        DriverState::instance().get<NxtIteratorObject>(nxtIterator, HandleKind::NxtIterator, status.get());
    if (!iterator) return;
    std::lock_guard lock(iterator->mutex);
    // Checked before moving, so at the end the iterator stays on its last brick and can still be
    // used. With 3 bricks and index 2, 2 + 1 >= 3 reports NXT_ERR_NO_MORE_BRICKS and the index
    // remains 2.
    if (iterator->index + 1 >= iterator->search.resources.size()) {
        status.set(NXT_ERR_NO_MORE_BRICKS);
        return;
    }
    ++iterator->index;
}

int32_t nFANTOM100_iNXTIterator_getNXT(int32_t nxtIterator, int32_t* statusOut) {
    StatusSlot status(statusOut);
    const std::optional<CurrentResource> current = currentResource(nxtIterator, status);
    if (!current) return 0;
    // Connecting works on the copy, outside the iterator's lock. The same resource and USB context
    // then go into the brick object, which needs them to open the device again in a reconnect.
    std::shared_ptr<BrickConnection> connection =
        DriverState::instance().connect(current->resource, current->usb, status.get());
    if (!connection) return 0;
    return addBrick(std::move(connection), status, current->resource, current->usb);
}

// The two flags differ in age: paired is what the search recorded, while open is asked of the
// driver at this moment through the connection key.
uint32_t nFANTOM100_iNXTIterator_getFlags(int32_t nxtIterator, int32_t* statusOut) {
    StatusSlot status(statusOut);
    const std::optional<CurrentResource> current = currentResource(nxtIterator, status);
    if (!current) return 0;
    uint32_t flags = current->resource.paired ? NXT_RESOURCE_PAIRED : 0;
    if (DriverState::instance().isConnected(current->resource.connectionKey)) flags |= NXT_RESOURCE_OPEN;
    return flags;
}

void nFANTOM100_destroyNXTIterator(int32_t nxtIterator, int32_t* statusOut) {
    StatusSlot status(statusOut);
    DriverState& state = DriverState::instance();
    // remove takes a bare number, so this lookup is what ties the handle to its kind; without it,
    // a file's or brick's handle passed by mistake could be removed here.
    if (!state.get<NxtIteratorObject>(nxtIterator, HandleKind::NxtIterator, status.get())) return;
    state.remove(nxtIterator);
}

void nFANTOM100_destroyNXT(int32_t nxt, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto brick = lookupBrick(nxt, status);
    if (!brick) return;
    // Closed explicitly because file objects share this connection: dropping the brick's handle
    // alone would not end it while one of them still holds it.
    brick->connection()->close();
    DriverState::instance().remove(nxt);
}

void nFANTOM100_iNXT_reconnect(int32_t nxt, int32_t* statusOut) {
    StatusSlot status(statusOut);
    auto brick = lookupBrick(nxt, status);
    if (!brick) return;
    // The brick object and its handle stay the same; only what lies beneath them is renewed, so
    // the caller goes on with the handle it has.
    status.set(brick->reconnect());
}

void nFANTOM100_checkBluetooth(int32_t* statusOut) {
    StatusSlot status(statusOut);
    if (!DriverState::instance().isStarted()) return (void)status.set(NXT_ERR_NOT_STARTED);
    // The Bluetooth state is itself a status code and reaches the caller as the result of the
    // call.
    status.set(bluetooth::bluetoothState());
}

void nFANTOM100_pairBluetooth(const char* resourceName, const char* passkey, char* pairedResourceName,
                              int32_t* statusOut) {
    StatusSlot status(statusOut);
    if (pairedResourceName) std::memset(pairedResourceName, 0, NXT_NAME_BUFFER_SIZE);
    if (!DriverState::instance().isStarted()) return (void)status.set(NXT_ERR_NOT_STARTED);
    if (!resourceName || !passkey) return (void)status.set(NXT_ERR_INVALID_ARGUMENT);
    // The resource is built from the name alone, so pairing needs no iterator or earlier search. A
    // name that gives no resource counts as an invalid argument.
    const std::optional<Resource> resource = bluetoothResourceFromName(resourceName);
    if (!resource) return (void)status.set(NXT_ERR_INVALID_ARGUMENT);
    if (status.set(pairWithResource(*resource, passkey)) != NXT_OK) return;
    // Filled in only after pairing succeeded; after any failure the buffer keeps the zeros written
    // at the start.
    if (pairedResourceName) copyName(resource->name, pairedResourceName);
}

}  // extern "C"

namespace nxtdriver {

// Takes ownership of the transport and makes a brick handle over it, bypassing search and connect.
// The brick gets no resource or USB context, so it carries no device to open again.
int32_t openBrickOnTransport(std::unique_ptr<Transport> transport, int32_t* statusOut) {
    StatusSlot status(statusOut);
    if (!transport) return status.set(NXT_ERR_INVALID_ARGUMENT), 0;
    std::shared_ptr<BrickConnection> connection =
        DriverState::instance().adopt(std::move(transport), status.get());
    if (!connection) return 0;
    return addBrick(std::move(connection), status);
}

}  // namespace nxtdriver
