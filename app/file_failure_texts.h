// SPDX-License-Identifier: GPL-3.0-or-later
// Why a file command failed, in the user's words: the second line of a file failure box, with
// the remedy where there is one.
#pragma once

#include <string>

#include "link/brick_link.h"

// One German line (Windows-1252); empty for no failure.
std::string fileFailureLine(const FailureReason& reason);
