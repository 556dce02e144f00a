// SPDX-License-Identifier: GPL-3.0-or-later
// The box of a lost connection. It is shown from posted work, after the work that showed the
// disconnected state, so the status bar says "Keine Verbindung" before the box opens.
#include "app/connection_lost.h"

#include "ui/ui.h"

void tellConnectionLost() {
    ui::showMessage("Verbindung abgebrochen",
                    "Die Verbindung zum NXT ist abgebrochen.\n"
                    "Wahrscheinlich ist der NXT ausgeschaltet, seine Batterie leer, das USB-Kabel gezogen "
                    "oder er ist au\xDF"
                    "er Bluetooth-Reichweite. Danach im Men\xFC \"Verbindung\" neu verbinden.");
}
