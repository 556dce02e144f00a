// SPDX-License-Identifier: GPL-3.0-or-later
// Starting and stopping the driver, the status convention of the whole link, finding and opening
// one brick by the way it is attached (USB, Bluetooth, or a serial port COM1..COM8), and letting
// go of it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "link_failure.h"
#include "link_types.h"

// Starts the driver and reads the Bluetooth passkey file. Always 0 (start-up relies on it and
// examines nothing).
int32_t startLink();
// Closes the driver; no link operation may follow. Always 0 (shut-down relies on it).
int32_t stopLink();

// The one brick kind connectBrick accepts: an NXT.
constexpr int32_t kNxtBrickKind = 6;

// Opens the first brick the driver reports whose resource name classifies as `selector`.
// The brick handle (> 0), 0 when none was opened, -1 when `kind` is not kNxtBrickKind (no
// driver call). The window relies on exactly these: any result of 0 or less is no connection.
int32_t connectBrick(int32_t kind, PortSelector selector);

// connectBrick with the reason of a failure.
struct ConnectOutcome {
    BrickHandle brick = 0;  // as connectBrick returns it
    // 0 with a brick; else the driver status that ended the attempt: NXT_ERR_NO_BRICK_FOUND
    // when no brick of that attachment was listed (for Bluetooth, the reason Bluetooth itself
    // gives when it cannot work), the pairing's status for a Bluetooth brick,
    // the opening's status (NXT_ERR_ACCESS_DENIED, ...) otherwise; -1 for a wrong `kind`.
    LinkStatus failure = 0;
    // failureReasonOf(failure): NoBrick when none was found or reached, LinkLost when it was opened
    // but did not answer; the finer causes of a connection are connectFailureOf's.
    FailureReason reason;
    // The brick the attempt opened or failed to open; empty when it chose none.
    std::string resourceName;
};
ConnectOutcome connectBrickWithReason(int32_t kind, PortSelector selector);

// Asked before pairing with a Bluetooth brick that is not paired yet: its resource name and the
// passkey proposed (the Bluetooth passkey); the passkey to pair with, or nothing to give up.
using PairingPasskey = std::function<std::optional<std::string>(const std::string& resourceName,
                                                                const std::string& proposedPasskey)>;
// connectBrickWithReason, asking for the passkey first; given up, the attempt fails with
// NXT_ERR_BT_AUTH_CANCELED before anything is sent to the brick.
ConnectOutcome connectBrickWithReason(int32_t kind, PortSelector selector, const PairingPasskey& askPasskey);

// The causes of a failed connection that a user can do something about, for callers that must not
// see the driver's status codes.
enum class ConnectFailure {
    None,                  // connected
    NoBrickFound,          // nothing of that attachment was listed
    AccessDenied,          // the device exists, but this user may not open it
    Busy,                  // another program holds it (its USB interface, the serial port)
    FirmwareUpdateMode,    // a brick in firmware-update mode, running no NXT firmware
    BluetoothUnavailable,  // BlueZ does not run (or, while pairing, no adapter is on)
    NoBluetoothAdapter,    // BlueZ runs but has no adapter
    BluetoothAdapterOff,   // the adapter is switched off
    PasskeyRefused,        // the brick refused the passkey
    PairingNotConfirmed,   // nobody confirmed the pairing on the brick in time, or it was cancelled
    Unreachable,           // the brick is off or out of reach
    NoAnswer,              // it was opened but did not answer
    // A simulated brick whose socket is served by another user's nxt-sim: the driver refuses a
    // peer of another user, and no group or rule of this user's gives that.
    SocketOfAnotherUser,
    Other,
};
ConnectFailure connectFailureOf(LinkStatus failure);
// The cause of an outcome's failure: as its status tells it, and finer where the brick tried
// tells more (a refused simulated brick is SocketOfAnotherUser, never AccessDenied).
ConnectFailure connectFailureOf(const ConnectOutcome& outcome);

// Whether Bluetooth can work on this PC: None, BluetoothUnavailable (BlueZ does not run),
// NoBluetoothAdapter or BluetoothAdapterOff. Asks BlueZ on the system bus; at most about two
// seconds. Needs the link started.
ConnectFailure bluetoothReadiness();

// Lets go of the brick: its USB interface is released, its serial or Bluetooth link closed, and
// every handle on it fails from now on. 1, or clampStatus of the driver's status (which
// failureReasonOf sorts, as it sorts every negative LinkStatus of the link).
int32_t disconnectBrick(BrickHandle brick);
// Opens the brick's connection again after it was lost (a link cut, or a brick that stopped
// answering for a while), to the same device; only this handle gets it back. 1 when it works
// again (also when it was never lost), else clampStatus of the driver's status.
int32_t reconnectBrick(BrickHandle brick);

// The PortSelector a resource name stands for ("BTH..." -1, "USB..." 0, "COM<d>..." d for
// d in 1..8, anything else 0), or -2 for an empty name: the brick search relies on -2 matching
// no selector.
PortSelector classifyResource(const std::string& resourceName);

// The smaller of `status` and -1: errors pass unchanged, warnings and 0 become -1. Every result
// of the link that reports a driver failure relies on this one rule (link_types.h).
LinkStatus clampStatus(int32_t status);

namespace linkdetail {
// The outcome with its reason filled in from the failure.
ConnectOutcome connectOutcome(BrickHandle brick, LinkStatus failure, std::string resourceName = {});
// The steps every connection takes once its brick is chosen, shared by connectBrickWithReason
// and connectEntry. Pairing: 0 when paired, else clampStatus of the driver's status.
LinkStatus pairBrick(const std::string& resourceName, const std::string& passkey);
// Opens the brick the search stands on; the search stays open.
ConnectOutcome openCurrentBrick(int32_t brickSearch);
}  // namespace linkdetail

// The driver's brick search, used by connectBrick. The iterator, or clampStatus(status).
int32_t createBrickSearch(uint8_t includeBluetooth, int32_t searchTimeoutMs);
// The iterator itself when another brick follows, else 0 (the walk over the bricks relies on 0
// meaning the end, never a failure status).
int32_t nextBrick(int32_t brickSearch);
// The current brick's resource name, or the decimal text of clampStatus(status) (as every text
// query of the link).
std::string getResourceName(int32_t brickSearch);
// The driver's status unchanged, a warning staying positive: ending a search is the one kind of
// result that is not clamped, and it stays so.
int32_t closeBrickSearch(int32_t brickSearch);
