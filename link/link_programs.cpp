// SPDX-License-Identifier: GPL-3.0-or-later
// START PROGRAM, STOP PROGRAM and GET CURRENT PROGRAM NAME at their layouts' lengths.
#include "link_programs.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "detail/direct_exchange.h"
#include "detail/link_text.h"
#include "nxt_driver.h"

namespace {

constexpr uint8_t kStartProgram = 0x00;
constexpr uint8_t kStopProgram = 0x01;
constexpr uint8_t kGetCurrentProgramName = 0x11;

constexpr size_t kNameFieldBytes = kBrickFileNameMaxBytes + 1;

using linkdetail::DirectCommandWriter;
using linkdetail::DirectReplyReader;
using linkdetail::Telegram;

}  // namespace

int32_t startProgram(BrickHandle brick, const std::string& fileName) {
    // A longer name would have to be cut, and the brick would start another file than asked for.
    if (fileName.size() > kBrickFileNameMaxBytes || linkdetail::holdsZeroByte(fileName)) return -1;
    // The brick takes the name as a pattern, and would start the newest file it matches.
    if (fileName.find('*') != std::string::npos) return NXT_ERR_PATTERN_NAME;
    const CurrentProgram running = getCurrentProgramName(brick);
    if (running.status < 0) return running.status;
    if (running.status == 0) return kAProgramRuns;
    const auto command =
        DirectCommandWriter<1 + kNameFieldBytes>(kStartProgram).nameField(fileName, kNameFieldBytes);
    return linkdetail::sendForStatusByte(brick, command.telegram());
}

int32_t stopProgram(BrickHandle brick) {
    return linkdetail::sendForStatusByte(brick, DirectCommandWriter<1>(kStopProgram).telegram());
}

CurrentProgram getCurrentProgramName(BrickHandle brick) {
    const auto command = DirectCommandWriter<1>(kGetCurrentProgramName).telegram();
    Telegram<2 + kNameFieldBytes> reply = {};
    CurrentProgram program;
    const int32_t failure = linkdetail::exchange(brick, command, reply);
    if (failure != 0) {
        program.status = failure;
    } else if (reply[1] != 0) {
        program.status = reply[1];
    } else {
        // The field may be full without a terminating zero byte.
        const char* name = reinterpret_cast<const char*>(DirectReplyReader(reply).here());
        program.fileName.assign(name, strnlen(name, kNameFieldBytes));
    }
    return program;
}

CurrentProgram waitForProgramState(BrickHandle brick,
                                   const std::function<bool(const CurrentProgram&)>& reached,
                                   int32_t boundMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    CurrentProgram current = getCurrentProgramName(brick);
    while (!reached(current) && current.status >= 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kProgramStatePollPauseMs));
        current = getCurrentProgramName(brick);
    }
    return current;
}

bool sameBrickFileName(const std::string& a, const std::string& b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}
