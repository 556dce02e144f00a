// SPDX-License-Identifier: GPL-3.0-or-later
// Starting and stopping the driver, the status convention, and the walk that finds and opens one
// brick of the wanted attachment.
#include "link_connection.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "detail/link_text.h"
#include "detail/passkey_file.h"
#include "link_passkey.h"
#include "link_resource_name.h"
#include "nxt_driver.h"

namespace {

// Finds a brick by its attachment, pairs with it when it is on Bluetooth, opens it and reports the
// handle together with the reason of a failure. connectBrick and both forms of
// connectBrickWithReason lead to searchAndOpen, which walks one driver search until
// classifyResource gives the wanted selector. Pairing and opening both work on the brick the
// search stands on, so the search is closed only after them. The small wrappers around the search
// calls also serve callers that walk the list themselves.
constexpr int32_t kBluetoothSearchTimeoutMs = 10000;

// Pairs with the brick the search stands on. Its resource name is read afresh for the pairing,
// and a failed read pairs with nothing. The passkey is asked for first when there is a question
// and the brick is not paired yet. 0 when paired, else the status of the failed step.
int32_t pairWithCurrentBrick(int32_t brickSearch, const PairingPasskey& askPasskey) {
    linkdetail::NameBuffer resourceName = {};
    int32_t status = 0;
    // Read directly and not through getResourceName, which returns a failure as text such as "-1"
    // that would then be paired with as if it were a name.
    nFANTOM100_iNXTIterator_getName(brickSearch, resourceName, &status);
    if (status != 0) return clampStatus(status);
    const std::string name = linkdetail::textFromNameBuffer(resourceName);
    std::string passkey = bluetoothPasskey();
    if (askPasskey) {
        status = 0;
        const uint32_t flags = nFANTOM100_iNXTIterator_getFlags(brickSearch, &status);
        // When the flags cannot be read the brick counts as not paired, so the question is asked
        // rather than skipped.
        if (status != 0 || (flags & NXT_RESOURCE_PAIRED) == 0) {
            const std::optional<std::string> chosen = askPasskey(name, passkey);
            // Only a missing value cancels; an empty string is still a passkey and goes on to the
            // pairing.
            if (!chosen) return NXT_ERR_BT_AUTH_CANCELED;
            passkey = *chosen;
        }
    }
    return linkdetail::pairBrick(name, passkey);
}

// Why a Bluetooth search found no brick, when Bluetooth itself is the reason.
int32_t bluetoothFailureOrNone() {
    int32_t status = 0;
    nFANTOM100_checkBluetooth(&status);
    // With 0 or a warning Bluetooth itself is not the reason, so the search simply found nothing.
    return status < 0 ? status : NXT_ERR_NO_BRICK_FOUND;
}

}  // namespace

int32_t startLink() {
    linkdetail::loadBluetoothPasskeyFile();
    sdk_init();
    return 0;
}

int32_t stopLink() {
    sdk_close();
    return 0;
}

// For example -5 stays -5, while 0 and a warning of 2 both become -1. Callers must test for
// success first, since a clamped 0 reads as a failure.
LinkStatus clampStatus(int32_t status) { return std::min(status, -1); }

ConnectFailure bluetoothReadiness() {
    int32_t status = 0;
    nFANTOM100_checkBluetooth(&status);
    return status < 0 ? connectFailureOf(status) : ConnectFailure::None;
}

PortSelector classifyResource(const std::string& resourceName) {
    if (resourceName.empty()) return -2;
    std::string prefix = resourceName.substr(0, 3);
    // toupper is defined only for unsigned char values and EOF, so a negative char has to be
    // converted first.
    for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (prefix == "BTH") return -1;
    if (prefix == "COM" && resourceName.size() > 3) {
        const char portDigit = resourceName[3];
        // '3' - '0' gives 3; a character outside '1' to '8' falls through to 0, the selector USB
        // names get.
        if (portDigit >= '1' && portDigit <= '8') return portDigit - '0';
    }
    return 0;
}

// A new search already stands on its first brick, so a walk reads the name before it calls
// nextBrick. The caller closes the search.
int32_t createBrickSearch(uint8_t includeBluetooth, int32_t searchTimeoutMs) {
    int32_t status = 0;
    const int32_t search =
        nFANTOM100_createNXTIterator(includeBluetooth, static_cast<uint32_t>(searchTimeoutMs), &status);
    return status == 0 ? search : clampStatus(status);
}

int32_t nextBrick(int32_t brickSearch) {
    int32_t status = 0;
    nFANTOM100_iNXTIterator_advance(brickSearch, &status);
    // An error while advancing ends the walk just as the end of the list does. The search stays
    // open either way and still has to be closed.
    return status == 0 ? brickSearch : 0;
}

std::string getResourceName(int32_t brickSearch) {
    linkdetail::NameBuffer resourceName = {};
    int32_t status = 0;
    nFANTOM100_iNXTIterator_getName(brickSearch, resourceName, &status);
    return status == 0 ? linkdetail::textFromNameBuffer(resourceName) : linkdetail::statusText(status);
}

int32_t closeBrickSearch(int32_t brickSearch) {
    int32_t status = 0;
    nFANTOM100_destroyNXTIterator(brickSearch, &status);
    return status;
}

namespace {

using linkdetail::connectOutcome;

// Once the search exists, each way out of this function closes it.
ConnectOutcome searchAndOpen(PortSelector selector, const PairingPasskey& askPasskey) {
    const bool bluetooth = selector == -1;
    int32_t status = 0;
    const int32_t search =
        nFANTOM100_createNXTIterator(bluetooth ? 1 : 0, bluetooth ? kBluetoothSearchTimeoutMs : 0, &status);
    // Only the plain "none found" status is looked into further; another failure of the search
    // already names its own cause.
    if (status == NXT_ERR_NO_BRICK_FOUND && bluetooth) return connectOutcome(0, bluetoothFailureOrNone());
    if (status != 0 || search <= 0)
        return connectOutcome(0, status != 0 ? clampStatus(status) : NXT_ERR_NO_BRICK_FOUND);

    // The first brick in the driver's order that matches wins.
    while (classifyResource(getResourceName(search)) != selector) {
        if (nextBrick(search) == 0) {
            closeBrickSearch(search);
            return connectOutcome(0, bluetooth ? bluetoothFailureOrNone() : NXT_ERR_NO_BRICK_FOUND);
        }
    }
    if (bluetooth) {
        // Pairing comes before opening, and a failed pairing ends the attempt without trying
        // further bricks.
        if (const LinkStatus paired = pairWithCurrentBrick(search, askPasskey); paired != 0) {
            closeBrickSearch(search);
            return connectOutcome(0, paired);
        }
    }
    // The outcome includes the resource name, which is read from the search, so this must run
    // before the search is closed.
    const ConnectOutcome outcome = linkdetail::openCurrentBrick(search);
    // The brick's handle holds its connection on its own; a search kept open for each connection
    // would only pile up in the driver.
    closeBrickSearch(search);
    return outcome;
}

}  // namespace

ConnectOutcome connectBrickWithReason(int32_t kind, PortSelector selector) {
    // The empty question means that a Bluetooth brick is paired with bluetoothPasskey() without
    // asking.
    return connectBrickWithReason(kind, selector, {});
}

ConnectOutcome connectBrickWithReason(int32_t kind, PortSelector selector, const PairingPasskey& askPasskey) {
    if (kind != kNxtBrickKind) return connectOutcome(0, -1);
    return searchAndOpen(selector, askPasskey);
}

namespace linkdetail {

ConnectOutcome connectOutcome(BrickHandle brick, LinkStatus failure, std::string resourceName) {
    return {brick, failure, failureReasonOf(failure), std::move(resourceName)};
}

LinkStatus pairBrick(const std::string& resourceName, const std::string& passkey) {
    char pairedResourceName[NXT_NAME_BUFFER_SIZE] = {};
    int32_t status = 0;
    nFANTOM100_pairBluetooth(resourceName.c_str(), passkey.c_str(), pairedResourceName, &status);
    // The name buffer is only there for the call; opening goes on with the brick the search stands
    // on.
    return status == 0 ? 0 : clampStatus(status);
}

ConnectOutcome openCurrentBrick(int32_t brickSearch) {
    int32_t status = 0;
    const BrickHandle brick = nFANTOM100_iNXTIterator_getNXT(brickSearch, &status);
    // Only a negative status fails: with a warning of 2 the brick is still handed out and failure
    // is 0. The name is read in both cases, so that connectFailureOf can tell which brick refused.
    return connectOutcome(status < 0 ? 0 : brick, status < 0 ? status : 0, getResourceName(brickSearch));
}

}  // namespace linkdetail

int32_t connectBrick(int32_t kind, PortSelector selector) {
    // Checked here as well, because the outcome for a wrong kind holds brick 0, and this function
    // has to return -1.
    if (kind != kNxtBrickKind) return -1;
    return connectBrickWithReason(kind, selector).brick;
}

int32_t disconnectBrick(BrickHandle brick) {
    int32_t status = 0;
    nFANTOM100_destroyNXT(brick, &status);
    // Success is 1 and not 0, so a result above 0 means the call worked.
    return status == 0 ? 1 : clampStatus(status);
}

int32_t reconnectBrick(BrickHandle brick) {
    int32_t status = 0;
    nFANTOM100_iNXT_reconnect(brick, &status);
    return status == 0 ? 1 : clampStatus(status);
}

ConnectFailure connectFailureOf(LinkStatus failure) {
    switch (failure) {
        case 0:
            return ConnectFailure::None;
        case NXT_ERR_NO_BRICK_FOUND:
            return ConnectFailure::NoBrickFound;
        case NXT_ERR_ACCESS_DENIED:
            return ConnectFailure::AccessDenied;
        case NXT_ERR_DEVICE_BUSY:
            return ConnectFailure::Busy;
        case NXT_ERR_FIRMWARE_UPDATE_MODE:
            return ConnectFailure::FirmwareUpdateMode;
        case NXT_ERR_BT_UNAVAILABLE:
            return ConnectFailure::BluetoothUnavailable;
        case NXT_ERR_BT_NO_ADAPTER:
            return ConnectFailure::NoBluetoothAdapter;
        case NXT_ERR_BT_ADAPTER_OFF:
            return ConnectFailure::BluetoothAdapterOff;
        case NXT_ERR_BT_AUTH_FAILED:
        case NXT_ERR_BT_AUTH_REJECTED:
            return ConnectFailure::PasskeyRefused;
        case NXT_ERR_BT_AUTH_TIMEOUT:
        // A question given up in pairWithCurrentBrick ends here too, though no pairing was
        // started.
        case NXT_ERR_BT_AUTH_CANCELED:
            return ConnectFailure::PairingNotConfirmed;
        case NXT_ERR_BT_UNREACHABLE:
            return ConnectFailure::Unreachable;
        case NXT_ERR_TIMEOUT:
        case NXT_ERR_LINK_LOST:
            return ConnectFailure::NoAnswer;
        default:
            return ConnectFailure::Other;
    }
}

ConnectFailure connectFailureOf(const ConnectOutcome& outcome) {
    const ConnectFailure failure = connectFailureOf(outcome.failure);
    // The name is filled in by openCurrentBrick, so this finer cause applies to a brick that was
    // found but could not be opened.
    if (failure == ConnectFailure::AccessDenied && parseResourceName(outcome.resourceName).simulated)
        return ConnectFailure::SocketOfAnotherUser;
    return failure;
}
