// SPDX-License-Identifier: GPL-3.0-or-later
// The one place where system error numbers become driver statuses, for the file-descriptor
// transports and their opening.
#pragma once

#include <cstdint>

namespace nxtdriver {

// errno of a failed open/connect of a device or socket.
int32_t statusFromOpenErrno(int err);
// errno of a failed read, write or poll on an open connection.
int32_t statusFromIoErrno(int err);

}  // namespace nxtdriver
