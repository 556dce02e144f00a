// SPDX-License-Identifier: GPL-3.0-or-later
// The quit action. Nothing is asked and nothing is sent to the brick: a running motor keeps
// running after the program ends.
#include "app/quit.h"

#include "app/app_state.h"

void requestQuit(int32_t /*unused*/) { quitFlag.store(1); }
