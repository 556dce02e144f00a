// SPDX-License-Identifier: GPL-3.0-or-later
// The two tables that turn Bluetooth failures into driver statuses: D-Bus error names from
// BlueZ (and from the bus itself) and errno values from the RFCOMM socket. Every failure is
// mapped here and nowhere else.
#pragma once

#include <cstdint>
#include <string_view>

namespace nxtdriver::bluez {

// A D-Bus error name to a negative NXT_ERR_* status. "org.bluez.Error.AlreadyExists" gives 0:
// for pairing it means the brick is paired already. Unknown names give NXT_ERR_BT_FAILED.
int32_t statusFromBluezError(std::string_view errorName);

// An errno from socket(), connect() or SO_ERROR on an RFCOMM socket to a negative status.
int32_t statusFromRfcommErrno(int error);

}  // namespace nxtdriver::bluez
