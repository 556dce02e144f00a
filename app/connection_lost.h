// SPDX-License-Identifier: GPL-3.0-or-later
// Telling the user once that the brick was lost without "Trennen": the status bar shows it first,
// then one box says so with the likely cause.
#pragma once

// Shows the box. UI thread; the poller posts it after the pass that found the brick gone.
void tellConnectionLost();
