// SPDX-License-Identifier: GPL-3.0-or-later
// The information box: program name and version, who wrote it, and where the icons come from.
#include "app/information_box.h"

#include "ui/ui.h"

const char* const kInformationBoxText =
    "Quarvel Version 1.0\n"
    "Geschrieben von den Quarvel-Entwicklern\n"
    "Symbole: eigene Zeichnungen";

void showInformationBox(int32_t /*unused*/) { ui::showMessage("Informationen", kInformationBoxText); }
