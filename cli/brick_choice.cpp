// Brick choice: the resource names of one search, sorted by attachment, matched against
// --brick, and the one match opened. Names are read by opening a brick, which Bluetooth bricks
// are not for (they would need pairing): those match by the name BlueZ shows.
#include "brick_choice.h"

#include <algorithm>
#include <cctype>

#include "brick_text.h"
#include "link/link_brick_details.h"
#include "link/link_connection.h"
#include "link/link_info.h"

namespace {

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool isHexDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// "AABBCCDDEEFF" from "AA:BB:CC:DD:EE:FF" or 12 hex digits of either case; empty for anything else.
std::string addressDigits(const std::string& text) {
    std::string digits;
    if (text.size() == 17) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (i % 3 == 2) {
                if (text[i] != ':') return {};
            } else {
                digits += text[i];
            }
        }
    } else if (text.size() == 12) {
        digits = text;
    }
    return digits.size() == 12 && isHexDigits(digits) ? upper(digits) : std::string();
}

std::string formatAddress(const std::string& digits) {
    std::string text;
    for (size_t i = 0; i < digits.size(); i += 2) text += (i ? ":" : "") + digits.substr(i, 2);
    return text;
}

std::vector<std::string> splitFields(const std::string& resourceName) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t end = resourceName.find("::", start);
        fields.push_back(
            resourceName.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return fields;
}

// What a resource name tells by itself: "USB::SIM::<addr>", "COM<n>::SIM::<addr>",
// "BTH::SIM::<addr>", "USB<k>::0X0694::0X0002::<serial = addr>::RAW", "COM<n>::<device>",
// "BTH::<address>::<alias>".
FoundBrick fromResourceName(const std::string& resourceName) {
    FoundBrick brick;
    brick.resourceName = resourceName;
    const PortSelector selector = classifyResource(resourceName);
    brick.attachment = selector == -1 ? "BTH" : selector > 0 ? "COM" + std::to_string(selector) : "USB";
    const std::vector<std::string> fields = splitFields(resourceName);
    brick.simulated = fields.size() >= 3 && fields[1] == "SIM";
    if (brick.simulated) {
        brick.address = formatAddress(addressDigits(fields[2]));
    } else if (brick.attachment == "USB" && fields.size() >= 4) {
        brick.address = formatAddress(addressDigits(fields[3]));
    } else if (brick.attachment == "BTH" && fields.size() >= 2) {
        brick.address = formatAddress(addressDigits(fields[1]));
        if (fields.size() >= 3) brick.name = utf8FromBrickText(fields[2]);
    }
    return brick;
}

// Reads name and address from the brick itself; a brick that cannot be opened keeps what its
// resource name told.
void readFromBrick(FoundBrick& brick) {
    if (brick.attachment == "BTH") return;
    const BrickHandle handle = connectResource(brick.resourceName);
    if (handle <= 0) return;
    const DeviceDetails device = getDeviceDetails(handle);
    if (device.status == 0) {  // a brick not answering keeps what its resource name told
        brick.name = utf8FromBrickText(device.name);
        if (!addressDigits(device.address).empty()) brick.address = device.address;
    }
    // Let go of it, so that the brick a command then opens is the only one held.
    disconnectBrick(handle);
}

std::vector<FoundBrick> bricksFromSearch(bool includeBluetooth, int bluetoothSearchMs) {
    std::vector<FoundBrick> bricks;
    for (const std::string& name : listBrickResources(includeBluetooth, bluetoothSearchMs))
        bricks.push_back(fromResourceName(name));
    return bricks;
}

std::string describe(const FoundBrick& brick) {
    std::string text = brick.attachment;
    if (!brick.address.empty()) text += " " + brick.address;
    if (!brick.name.empty()) text += " \"" + brick.name + "\"";
    return text + " (" + brick.resourceName + ")";
}

enum class ChoiceKind { None, Attachment, Resource, Address, Name };

ChoiceKind kindOf(const std::string& choice) {
    if (choice.empty()) return ChoiceKind::None;
    const std::string u = upper(choice);
    if (u == "USB" || u == "BTH" || (u.size() == 4 && u.rfind("COM", 0) == 0 && u[3] >= '1' && u[3] <= '8'))
        return ChoiceKind::Attachment;
    if (choice.find("::") != std::string::npos) return ChoiceKind::Resource;
    if (!addressDigits(choice).empty()) return ChoiceKind::Address;
    return ChoiceKind::Name;
}

// The bricks of one search that match the choice. Names are read from the bricks only when
// matching by name, since that opens every brick found. A second search after a first without
// Bluetooth asks only about the Bluetooth bricks, the others having been turned down already.
enum class Searched { AllBricks, BluetoothOnly };
std::vector<FoundBrick> matching(const std::string& choice, bool includeBluetooth, int bluetoothSearchMs,
                                 Searched searched = Searched::AllBricks) {
    std::vector<FoundBrick> found = bricksFromSearch(includeBluetooth, bluetoothSearchMs);
    const ChoiceKind kind = kindOf(choice);
    std::vector<FoundBrick> matches;
    for (FoundBrick& brick : found) {
        if (searched == Searched::BluetoothOnly && brick.attachment != "BTH") continue;
        bool match = false;
        switch (kind) {
            case ChoiceKind::None:
                match = brick.attachment != "BTH";
                break;
            case ChoiceKind::Attachment:
                match = brick.attachment == upper(choice);
                break;
            case ChoiceKind::Resource:
                match = brick.resourceName == choice;
                break;
            case ChoiceKind::Address:
                match = addressDigits(brick.address) == addressDigits(choice);
                break;
            case ChoiceKind::Name:
                readFromBrick(brick);
                match = brick.name == choice;
                break;
        }
        if (match) matches.push_back(brick);
    }
    return matches;
}

ExitStatus failToConnect(CliContext& context, const std::string& brick, ConnectFailure failure) {
    switch (failure) {
        case ConnectFailure::PasskeyRefused:
            return fail(context, ExitStatus::PairingFailed,
                        brick + ": Bluetooth pairing failed: the brick refused the passkey");
        case ConnectFailure::PairingNotConfirmed:
            return fail(context, ExitStatus::PairingFailed,
                        brick + ": Bluetooth pairing failed: nobody confirmed it on the brick in time");
        case ConnectFailure::AccessDenied:
            return fail(context, ExitStatus::ConnectFailed,
                        brick + ": this user may not open the device (see the udev rule)");
        case ConnectFailure::BluetoothUnavailable:
            return fail(context, ExitStatus::ConnectFailed,
                        brick + ": Bluetooth is not available (no BlueZ, no adapter, or it is off)");
        case ConnectFailure::Unreachable:
            return fail(context, ExitStatus::ConnectFailed, brick + ": the brick is off or out of reach");
        case ConnectFailure::NoAnswer:
            return fail(context, ExitStatus::LinkLost, brick + ": the brick did not answer");
        default:
            return fail(context, ExitStatus::ConnectFailed, brick + ": could not be opened");
    }
}

}  // namespace

std::vector<FoundBrick> describeBricks(bool includeBluetooth, int bluetoothSearchMs) {
    std::vector<FoundBrick> bricks = bricksFromSearch(includeBluetooth, bluetoothSearchMs);
    for (FoundBrick& brick : bricks) readFromBrick(brick);
    return bricks;
}

BrickHandle openChosenBrick(CliContext& context, ExitStatus* status) {
    const std::string& choice = context.options.brick;
    const ChoiceKind kind = kindOf(choice);
    const int searchMs = context.options.bluetoothSearchMs;
    // Bluetooth is searched only where the choice asks for it or nothing else matched, since a
    // search takes its whole window.
    const bool bluetoothFirst = (kind == ChoiceKind::Attachment && upper(choice) == "BTH") ||
                                (kind == ChoiceKind::Resource && classifyResource(choice) == -1);
    std::vector<FoundBrick> matches = matching(choice, bluetoothFirst, searchMs);
    if (matches.empty() && !bluetoothFirst && (kind == ChoiceKind::Address || kind == ChoiceKind::Name))
        matches = matching(choice, true, searchMs, Searched::BluetoothOnly);

    if (matches.empty()) {
        *status =
            fail(context, ExitStatus::NoBrick,
                 choice.empty() ? "no brick found over USB, the serial ports or simulated; for a Bluetooth "
                                  "brick use --brick BTH"
                                : "no brick found that matches --brick " + choice);
        return 0;
    }
    if (matches.size() > 1) {
        std::string list;
        for (const FoundBrick& brick : matches) list += "\n  " + describe(brick);
        *status = fail(context, ExitStatus::SeveralBricks,
                       "more than one brick found; choose one with --brick:" + list);
        return 0;
    }
    const BrickHandle brick = connectResource(matches.front().resourceName);
    if (brick <= 0) {
        *status = failToConnect(context, describe(matches.front()), connectFailureOf(brick));
        return 0;
    }
    *status = ExitStatus::Ok;
    return brick;
}
