// Listing resource names, opening a brick by its resource name, and sorting LinkStatus values
// by kind.
#include "link_brick_choice.h"

#include "link_connection.h"
#include "link_passkey.h"
#include "nxt_driver.h"

namespace {

// Paired bricks are listed at once; this short window is only for the search to complete.
constexpr int32_t kPairedSearchMs = 200;

// Bluetooth resource names end in the name BlueZ gives the device, which pairing may change:
// such bricks are the same when their address parts agree.
std::string identityOf(const std::string& resourceName) {
    if (classifyResource(resourceName) != -1) return resourceName;
    const size_t addressEnd = resourceName.find("::", 5);
    return addressEnd == std::string::npos ? resourceName : resourceName.substr(0, addressEnd);
}

LinkStatus pairByName(const std::string& resourceName) {
    const std::string passkey = bluetoothPasskey();
    char pairedResourceName[NXT_NAME_BUFFER_SIZE] = {};
    int32_t status = 0;
    nFANTOM100_pairBluetooth(resourceName.c_str(), passkey.c_str(), pairedResourceName, &status);
    return status == 0 ? 0 : clampStatus(status);
}

}  // namespace

std::vector<std::string> listBrickResources(bool includeBluetooth, int32_t bluetoothSearchMs) {
    std::vector<std::string> names;
    const int32_t search =
        createBrickSearch(includeBluetooth ? 1 : 0, includeBluetooth ? bluetoothSearchMs : 0);
    if (search <= 0) return names;
    do {
        names.push_back(getResourceName(search));
    } while (nextBrick(search) != 0);
    closeBrickSearch(search);
    return names;
}

BrickHandle connectResource(const std::string& resourceName) {
    const bool bluetooth = classifyResource(resourceName) == -1;
    if (bluetooth) {
        if (const LinkStatus paired = pairByName(resourceName); paired != 0) return paired;
    }
    const int32_t search = createBrickSearch(bluetooth ? 1 : 0, bluetooth ? kPairedSearchMs : 0);
    if (search <= 0) return search < 0 ? search : NXT_ERR_NO_BRICK_FOUND;
    const std::string wanted = identityOf(resourceName);
    while (identityOf(getResourceName(search)) != wanted) {
        if (nextBrick(search) == 0) {
            closeBrickSearch(search);
            return NXT_ERR_NO_BRICK_FOUND;
        }
    }
    int32_t status = 0;
    const BrickHandle brick = nFANTOM100_iNXTIterator_getNXT(search, &status);
    closeBrickSearch(search);
    if (status < 0 || brick <= 0) return clampStatus(status);
    return brick;
}

LinkFailure classifyLinkStatus(LinkStatus status) {
    switch (status) {
        case NXT_ERR_TIMEOUT:
        case NXT_ERR_LINK_LOST:
        case NXT_ERR_IO:
        case NXT_ERR_SHORT_REPLY:
        case NXT_ERR_MALFORMED_REPLY:
        case NXT_ERR_OPCODE_MISMATCH:
        case NXT_ERR_USB:
        case NXT_ERR_BT_UNREACHABLE:
            return LinkFailure::LinkLost;
        case NXT_ERR_BRICK_FILE_NOT_FOUND:
            return LinkFailure::FileNotFound;
        case NXT_ERR_BRICK_NO_SPACE:
        case NXT_ERR_BRICK_NO_MORE_FILES:
        case NXT_ERR_BRICK_NO_LINEAR_SPACE:
            return LinkFailure::NoRoom;
        case NXT_ERR_BRICK_FILE_IS_BUSY:
        case NXT_ERR_BRICK_NO_MORE_HANDLES:
        case NXT_ERR_BRICK_NO_WRITE_BUFFERS:
        case NXT_ERR_BRICK_BT_BUSY:  // the Bluetooth chip is still taking a new name
            return LinkFailure::Busy;
        case NXT_ERR_NAME_TOO_LONG:
        case NXT_ERR_BRICK_ILLEGAL_FILE_NAME:
        case NXT_ERR_BRICK_FILE_EXISTS:
            return LinkFailure::Refused;
        default:
            return LinkFailure::Other;
    }
}
