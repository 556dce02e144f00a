// SPDX-License-Identifier: GPL-3.0-or-later
// Brick choice: the link's brick list matched against --brick, and the one match opened. Names
// are read by opening a brick, which Bluetooth bricks are not for (they would need pairing):
// those match by the name BlueZ shows.
#include "brick_choice.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "brick_text.h"
#include "connection_causes.h"
#include "link/link_connection.h"
#include "link/link_resource_name.h"

namespace {

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool isBluetooth(const BrickEntry& brick) { return brick.attachment == "BTH"; }

enum class ChoiceKind { None, Attachment, Resource, Address, Name };

// "USB", "USB<k>", "COM1".."COM8", "BTH", any case.
bool isAttachment(const std::string& choice) {
    const std::string u = upper(choice);
    if (u == "USB" || u == "BTH") return true;
    if (u.size() == 4 && u.rfind("COM", 0) == 0) return u[3] >= '1' && u[3] <= '8';
    return u.size() > 3 && u.rfind("USB", 0) == 0 && u[3] != '0' &&
           std::all_of(u.begin() + 3, u.end(), [](char c) { return c >= '0' && c <= '9'; });
}

ChoiceKind kindOf(const std::string& choice) {
    if (choice.empty()) return ChoiceKind::None;
    if (isAttachment(choice)) return ChoiceKind::Attachment;
    if (choice.find("::") != std::string::npos) return ChoiceKind::Resource;
    if (!canonicalBluetoothAddress(choice).empty()) return ChoiceKind::Address;
    return ChoiceKind::Name;
}

bool matches(BrickEntry& brick, const std::string& choice, ChoiceKind kind) {
    switch (kind) {
        case ChoiceKind::None:
            return !isBluetooth(brick);
        case ChoiceKind::Attachment: {
            const std::string wanted = upper(choice);
            return wanted == "USB" ? brick.attachment.rfind("USB", 0) == 0 : brick.attachment == wanted;
        }
        case ChoiceKind::Resource:
            return parseResourceName(brick.resourceName).identity == parseResourceName(choice).identity;
        case ChoiceKind::Address:
            return !brick.address.empty() && brick.address == canonicalBluetoothAddress(choice);
        case ChoiceKind::Name:
            return utf8FromBrickText(brick.name) == choice;
    }
    return false;
}

// Names and addresses are read from the bricks only where the choice needs them, since that
// opens every brick found.
bool needsReading(ChoiceKind kind) { return kind == ChoiceKind::Name || kind == ChoiceKind::Address; }

}  // namespace

std::string brickChoice(const CliOptions& options) {
    if (!options.brick.empty()) return options.brick;
    const char* fromEnvironment = std::getenv("QUARVEL_BRICK");
    return fromEnvironment ? std::string(fromEnvironment) : std::string();
}

std::vector<BrickEntry> describeBricks(bool includeBluetooth, int bluetoothSearchMs) {
    return listBricks({includeBluetooth, bluetoothSearchMs, true});
}

std::vector<BrickEntry> matchingBricks(const std::string& choice, int bluetoothSearchMs) {
    const ChoiceKind kind = kindOf(choice);
    const bool bluetoothFirst = (kind == ChoiceKind::Attachment && upper(choice) == "BTH") ||
                                (kind == ChoiceKind::Resource && classifyResource(choice) == -1);
    std::vector<BrickEntry> found;
    for (BrickEntry& brick : listBricks({bluetoothFirst, bluetoothSearchMs, needsReading(kind)}))
        if (matches(brick, choice, kind)) found.push_back(brick);
    if (found.empty() && !bluetoothFirst && needsReading(kind)) {
        // A second search asks only about the Bluetooth bricks, the others having been turned
        // down already.
        for (BrickEntry& brick : listBricks({true, bluetoothSearchMs, false}))
            if (isBluetooth(brick) && matches(brick, choice, kind)) found.push_back(brick);
    }
    return found;
}

std::string describeBrick(const BrickEntry& brick) {
    std::string text = brick.attachment;
    if (!brick.address.empty()) text += " " + brick.address;
    if (!brick.name.empty()) text += " \"" + terminalText(utf8FromBrickText(brick.name)) + "\"";
    return text + " (" + brick.resourceName + ")";
}

BrickHandle openEntry(CliContext& context, const BrickEntry& entry, ExitStatus* status) {
    const ConnectOutcome outcome = connectEntry(entry);
    if (outcome.brick <= 0) {
        *status = failConnection(context, describeBrick(entry), entry, connectFailureOf(outcome));
        return 0;
    }
    *status = ExitStatus::Ok;
    return outcome.brick;
}

BrickHandle openChosenBrick(CliContext& context, ExitStatus* status) {
    const std::string choice = brickChoice(context.options);
    const std::vector<BrickEntry> found = matchingBricks(choice, context.options.bluetoothSearchMs);
    if (found.empty()) {
        // Bluetooth was searched for a Bluetooth choice, and for a name or an address no other
        // brick had.
        const ChoiceKind kind = kindOf(choice);
        const bool bluetoothSearched = (kind == ChoiceKind::Attachment && upper(choice) == "BTH") ||
                                       (kind == ChoiceKind::Resource && classifyResource(choice) == -1) ||
                                       needsReading(kind);
        *status = failNoBrick(context, choice, bluetoothSearched);
        return 0;
    }
    if (found.size() > 1) {
        std::string list;
        for (const BrickEntry& brick : found) list += "\n  " + describeBrick(brick);
        *status = fail(context, ExitStatus::SeveralBricks,
                       "more than one brick found; choose one with --brick:" + list);
        return 0;
    }
    return openEntry(context, found.front(), status);
}
