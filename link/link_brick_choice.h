// SPDX-License-Identifier: GPL-3.0-or-later
// What a failed link operation ran into, sorted by kind for callers that tell failures apart.
#pragma once

#include "link_types.h"

// What a failed link operation ran into, for callers that tell failures apart.
enum class LinkFailure {
    LinkLost,      // the brick stopped answering, or the connection broke
    FileNotFound,  // no brick file of that name
    NoRoom,        // the brick's flash or file table is full
    Busy,          // the file is in use, every handle is taken, or the brick is busy renaming
    Refused,       // the brick refused the name or the request
    Other,
};
LinkFailure classifyLinkStatus(LinkStatus status);
