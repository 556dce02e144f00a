// SPDX-License-Identifier: GPL-3.0-or-later
// The one result rule of the link's single-call operations: the value on driver status 0,
// else clampStatus(status).
#pragma once

#include <cstdint>

#include "link_connection.h"

namespace linkdetail {

inline int32_t valueOrStatus(int32_t value, int32_t status) {
    return status == 0 ? value : clampStatus(status);
}

}  // namespace linkdetail
