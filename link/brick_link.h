// SPDX-License-Identifier: GPL-3.0-or-later
// The Brick link: the program's one layer over the NXT driver. Plain functions over plain values;
// no state is kept between calls except the Bluetooth passkey setting. Text is 8-bit
// Windows-1252 in std::string; text results are new strings owned by the caller.
#pragma once

#include "link_battery.h"
#include "link_brick_choice.h"
#include "link_brick_list.h"
#include "link_brick_details.h"
#include "link_commands.h"
#include "link_connection.h"
#include "link_failure.h"
#include "link_files.h"
#include "link_info.h"
#include "link_messages.h"
#include "link_passkey.h"
#include "link_programs.h"
#include "link_resource_name.h"
#include "link_screen.h"
#include "link_searches.h"
#include "link_sensors.h"
#include "link_types.h"
