// SPDX-License-Identifier: GPL-3.0-or-later
// Building the main window: the window, its menu bar, its status bar and every widget with its
// ID, place, size, text, range and initial state, in the fixed order of creation.
#pragma once

// Needs the toolkit started, the icons loaded and the interface texts available. False when the
// window itself cannot be created (then nothing else is built); a menu, the status bar or a
// widget that fails is left out and building goes on.
bool buildMainWindow();
