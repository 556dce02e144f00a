// SPDX-License-Identifier: GPL-3.0-or-later
// Asking the program to quit: the action of the close request and of "Beenden".
#pragma once

#include <cstdint>

// Sets the quit flag to 1; the event loop ends after the event that called it. The argument is
// the dispatch table's and is not used.
void requestQuit(int32_t unused);
