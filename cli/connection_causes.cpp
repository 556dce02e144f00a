// SPDX-License-Identifier: GPL-3.0-or-later
// The messages follow the window's connection texts cause for cause, in English. COM n is
// /dev/rfcomm(n-1), bound with `rfcomm bind`.
#include "connection_causes.h"

#include <cctype>

namespace {

// Turns a failed connection, or a search that found nothing, into one message with its remedy and
// the exit status for it. The small helpers are shared: one words the Bluetooth causes, the others
// read a COM name and turn its number into a device path. failConnection and failNoBrick hand the
// status from fail back to their caller, while tellBluetoothCause only reports. Nothing here keeps
// state between calls.
std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// 1..8 for "COM1".."COM8" in any case, else 0.
int comPortOf(const std::string& choice) {
    const std::string u = upper(choice);
    // The length test runs first, so u[3] is read only from a four-character text, and COM10 is
    // turned down whole instead of passing as COM1. For com3 the digit gives '3' - '0' = 3; COM0
    // and COM9 give 0, which the callers test as false.
    return u.size() == 4 && u.rfind("COM", 0) == 0 && u[3] >= '1' && u[3] <= '8' ? u[3] - '0' : 0;
}

// Needs a port of 1 or more; the callers see to that by testing comPortOf's result first, since 0
// would give /dev/rfcomm-1.
std::string rfcommDevice(int comPort) { return "/dev/rfcomm" + std::to_string(comPort - 1); }

// The Bluetooth causes, or empty when Bluetooth is ready.
std::string bluetoothCause(ConnectFailure readiness) {
    // The texts name no brick, so each caller puts its own beginning in front. Any other value
    // gives an empty string, which failNoBrick and tellBluetoothCause take as nothing to report.
    switch (readiness) {
        case ConnectFailure::BluetoothUnavailable:
            return "Bluetooth is not ready: BlueZ is not running (start it: sudo systemctl start bluetooth)";
        case ConnectFailure::NoBluetoothAdapter:
            return "Bluetooth is not ready: BlueZ knows no Bluetooth adapter (plug one in, or switch it on "
                   "in the firmware setup)";
        case ConnectFailure::BluetoothAdapterOff:
            return "Bluetooth is not ready: the adapter is switched off (bluetoothctl power on; if it is "
                   "blocked, rfkill unblock bluetooth first)";
        default:
            return {};
    }
}

}  // namespace

ExitStatus failConnection(CliContext& context, const std::string& brick, const BrickEntry& entry,
                          ConnectFailure failure) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    const bool usb = entry.attachment.rfind("USB", 0) == 0;
    const int comPort = comPortOf(entry.attachment);
    switch (failure) {
        case ConnectFailure::PasskeyRefused:
            return fail(context, ExitStatus::PairingFailed,
                        brick +
                            ": Bluetooth pairing failed: the brick refused the passkey (set another in "
                            "~/.config/quarvel/bluetooth-passkey)");
        case ConnectFailure::PairingNotConfirmed:
            return fail(context, ExitStatus::PairingFailed,
                        brick +
                            ": Bluetooth pairing failed: nobody confirmed it on the brick in time (confirm "
                            "the passkey with the orange button)");
        case ConnectFailure::SocketOfAnotherUser:
            return fail(context, ExitStatus::ConnectFailed,
                        brick +
                            ": the simulated brick's socket is served by another user's nxt-sim; start "
                            "nxt-sim as this user");
        // The remedy depends on how the brick is attached: a USB brick needs the udev rule and
        // plugdev, a COM name needs dialout for its rfcomm device, and anything else gets the
        // general text.
        case ConnectFailure::AccessDenied:
            if (usb)
                return fail(context, ExitStatus::ConnectFailed,
                            brick +
                                ": this user may not open the USB brick: install the udev rule "
                                "70-quarvel-nxt.rules, add the user to the group plugdev, log in again and "
                                "plug the brick in again");
            if (comPort)
                return fail(context, ExitStatus::ConnectFailed,
                            brick + ": this user may not open " + rfcommDevice(comPort) +
                                ": add the user to the group dialout and log in again");
            return fail(context, ExitStatus::ConnectFailed,
                        brick + ": this user may not open the device (for Bluetooth: the group bluetooth)");
        case ConnectFailure::Busy:
            return fail(context, ExitStatus::Busy,
                        brick + ": another program holds the brick; disconnect it there or end that program");
        case ConnectFailure::FirmwareUpdateMode:
            return fail(context, ExitStatus::ConnectFailed,
                        brick +
                            ": the brick is in firmware-update mode (USB 03eb:6124, it only ticks): no NXT "
                            "firmware runs that could answer; write one with quarvel-cli firmware FILE");
        // Only these three values reach the helper from here, so its text is never empty after the
        // colon.
        case ConnectFailure::BluetoothUnavailable:
        case ConnectFailure::NoBluetoothAdapter:
        case ConnectFailure::BluetoothAdapterOff:
            return fail(context, ExitStatus::ConnectFailed, brick + ": " + bluetoothCause(failure));
        case ConnectFailure::Unreachable:
            return fail(context, ExitStatus::ConnectFailed,
                        brick + ": the brick is off or out of reach over Bluetooth");
        // LinkLost rather than ConnectFailed, so a script can tell a silent brick from one that
        // could not be opened.
        case ConnectFailure::NoAnswer:
            return fail(context, ExitStatus::LinkLost,
                        brick + ": the brick does not answer: switch it off and on again");
        case ConnectFailure::NoBrickFound:
            return fail(context, ExitStatus::NoBrick, brick + ": the brick is no longer there");
        default:
            return fail(context, ExitStatus::ConnectFailed, brick + ": could not be opened");
    }
}

// Tries the explanations in a fixed order, and the first that applies returns: Bluetooth not
// ready, a COM name, no choice given, a choice that matched nothing. So com3 with the adapter off,
// after a search that covered Bluetooth, reports the adapter and not /dev/rfcomm2.
ExitStatus failNoBrick(CliContext& context, const std::string& choice, bool bluetoothSearched) {
    if (bluetoothSearched) {
        const std::string cause = bluetoothCause(bluetoothReadiness());
        if (!cause.empty())
            return fail(context, ExitStatus::NoBrick,
                        (choice.empty() ? "no brick found: "
                                        : "no brick found that matches --brick " + choice + ": ") +
                            cause);
    }
    // For com3 the message names COM3, /dev/rfcomm2 and "rfcomm bind 2": the bind command takes
    // the device's number, one below the COM number.
    if (const int comPort = comPortOf(choice))
        return fail(context, ExitStatus::NoBrick,
                    "no brick found as " + upper(choice) + ": " + rfcommDevice(comPort) +
                        " does not exist (bind the brick to it: sudo rfcomm bind " +
                        std::to_string(comPort - 1) + " <Bluetooth address>)");
    if (choice.empty())
        return fail(context, ExitStatus::NoBrick,
                    "no brick found over USB, the serial ports or simulated (is it switched on and plugged "
                    "in?); for a Bluetooth brick use --brick BTH");
    return fail(context, ExitStatus::NoBrick, "no brick found that matches --brick " + choice);
}

void tellBluetoothCause(CliContext& context, const std::string& doing) {
    const std::string cause = bluetoothCause(bluetoothReadiness());
    // The status from fail goes no further, so the caller's own result is not changed by this
    // message.
    if (!cause.empty()) fail(context, ExitStatus::NoBrick, doing + ": " + cause);
}
