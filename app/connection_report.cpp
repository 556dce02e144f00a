// The connection report. The single-pass poller starts only after the box is closed, so the
// status fields fill as soon as the user is back at the window rather than a second later.
#include "app/connection_report.h"

#include "app/content_view.h"
#include "app/status_poller.h"
#include "ui/ui.h"

void reportConnectResult(int32_t handle) {
    if (handle <= 0) {
        ui::showMessage("Keine Verbindung", "Konnte keine Verbindung herstellen.");
        return;
    }
    ui::showMessage("Verbindung erfolgreich", "Verbindung zum NXT hergestellt.");
    startSinglePassPoller();
    refreshBrickContent();
}
