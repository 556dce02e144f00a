// SPDX-License-Identifier: GPL-3.0-or-later
// Formatting of the connected state's status bar fields. A failed reading is shown as the value
// the link gave in its place, so these take any number, negative ones included.
#include "app/status_texts.h"

#include "link/link_info.h"

std::string connectionStatusText(const std::string& brickName) {
    return brickName.empty() ? std::string("Verbunden") : "Verbunden mit " + brickName;
}

std::string versionStatusText(const std::string& versionText) { return "Version: " + versionText; }

std::string batteryStatusText(int32_t batteryMillivolts) {
    return "Batterie: " + std::to_string(batteryMillivolts) + " mV";
}

std::string freeFlashStatusText(int32_t freeFlashBytes) {
    if (isFullFlash(freeFlashBytes)) {
        return "Freier Speicher: voll";
    }
    return "Freier Speicher: " + std::to_string(freeFlashBytes) + " byte";
}
