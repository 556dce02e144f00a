// SPDX-License-Identifier: GPL-3.0-or-later
// Which buttons can do something now: without a brick none of the brick's commands can, and the
// file commands also need their selection (a non-empty PC file for Download, a brick file and a PC folder
// for Upload, a brick file for Delete, a sound file for Play). A button that cannot is disabled.
#pragma once

// Sets every command button enabled or disabled by the brick and the selections as they are now.
// UI thread; run after every event and every pass shown.
void updateCommandAvailability();
