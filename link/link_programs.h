// SPDX-License-Identifier: GPL-3.0-or-later
// Program control on an opened brick: starting a program file, stopping the running program and
// asking which one runs. Each is one direct command with a reply requested. As with the other
// direct commands, the brick's own status byte is a value (0xC0: no such file, 0xEC: no program
// runs), and a negative LinkStatus means the exchange itself failed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "link_types.h"

// The brick's status byte for the brick status "no active program".
constexpr int32_t kNoActiveProgram = 0xEC;

// startProgram's result while a program runs: START PROGRAM was not sent. (A brick asked to
// start one then keeps the old program running but lets go of its file handle; when the program
// ends it closes that handle number, whoever holds it by then, which can cut short a transfer.)
// No brick status byte has this value.
constexpr int32_t kAProgramRuns = 0x100;

// Asks the brick to start the program file, once GET CURRENT PROGRAM NAME has said that no
// program runs: kAProgramRuns when one does, or the failure of that question. Else the reply's
// status byte: 0 when the brick took the request (the program may start a moment later, and a
// file that is no program is taken as well), 0xC0 when no such file exists. A name of more than
// 19 bytes, or one holding a zero byte, is refused with -1, one holding a '*' (a pattern to the
// brick) with NXT_ERR_PATTERN_NAME, and nothing is sent.
int32_t startProgram(BrickHandle brick, const std::string& fileName);
// Stops the running program. The reply's status byte: 0, or 0xEC when no program runs.
int32_t stopProgram(BrickHandle brick);

struct CurrentProgram {
    // 0 while a program runs; the brick's status byte otherwise (0xEC: none runs); or a negative
    // LinkStatus when the exchange failed.
    int32_t status = 0;
    std::string fileName;  // the running program's file name when status is 0, else empty
};
CurrentProgram getCurrentProgramName(BrickHandle brick);

// The pause between two questions while waiting for a program state: long enough to leave the
// brick's menu time to act, short enough that a wait ends soon after the state is reached.
constexpr int32_t kProgramStatePollPauseMs = 20;

// START PROGRAM and STOP PROGRAM take effect a moment after their reply, so a caller that needs
// the new state asks GET CURRENT PROGRAM NAME until `reached` holds for the answer, the exchange
// fails (a negative status), or `boundMs` has passed, pausing kProgramStatePollPauseMs between
// questions. Asks at least once. The last answer.
CurrentProgram waitForProgramState(BrickHandle brick,
                                   const std::function<bool(const CurrentProgram&)>& reached,
                                   int32_t boundMs);

// Whether two brick file names name the same file: the brick compares them without regard to
// ASCII case (bytes above 0x7F are compared as they are).
bool sameBrickFileName(const std::string& a, const std::string& b);
