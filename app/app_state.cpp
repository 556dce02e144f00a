// SPDX-License-Identifier: GPL-3.0-or-later
// The application's shared handle and quit flag.
#include "app/app_state.h"

std::atomic<int32_t> currentBrickHandle{0};
std::atomic<int32_t> quitFlag{0};
