// SPDX-License-Identifier: GPL-3.0-or-later
// The connection report. The single-pass poller starts only after the box is closed, so the
// status fields fill as soon as the user is back at the window rather than a second later.
#include "app/connection_report.h"

#include "app/content_view.h"
#include "app/interface_texts.h"
#include "app/status_poller.h"
#include "ui/ui.h"

void reportConnectResult(int32_t handle, const std::string& causeLine) {
    if (handle <= 0) {
        const std::string firstLine = "Konnte keine Verbindung herstellen.";
        ui::showMessage(interfaceText(textEntries::kNoConnection),
                        causeLine.empty() ? firstLine : firstLine + "\n" + causeLine);
        return;
    }
    ui::showMessage("Verbindung erfolgreich", "Verbindung zum NXT hergestellt.");
    startSinglePassPoller();
    refreshBrickContent();
}
