// SPDX-License-Identifier: GPL-3.0-or-later
// "Datei > Firmware aktualisieren …": a firmware image chosen and checked, the question what is
// lost (with the brick's files saved first when ticked), the write with a progress bar, the brick
// connected again and the saved files put back. A ticking brick that "Verbindung > USB" finds is
// offered the same at once. UI thread.
#pragma once

#include <cstdint>
#include <string>

// The whole flow, from the file dialog on.
void firmwareUpdateAction(int32_t unused = 0);
// The flow for the firmware image at pcPath (UTF-8), from its check on: for tests and for a
// caller that chose the file already.
void updateFirmwareFrom(const std::string& pcPath);
// The "Keine Verbindung" box for a brick in firmware-update mode, with its cause line and the
// offer to write a firmware now: true when the user takes it.
bool offerFirmwareWrite(const std::string& causeLine);
// Where the file dialog opens: Debian's nxt-firmware folder when it exists, else the home folder.
std::string firmwareDialogFolder();
