// SPDX-License-Identifier: GPL-3.0-or-later
// The activity log's comparison of two pictures of the brick, and the wording of its lines.
#include "activity_log.h"

#include <cstdio>

namespace nxtsim {

namespace {

// The mode bits are independent flags that modeText joins with plus signs: 0x07 reads
// "on+brake+regulated". Bits outside these three are not shown, so a mode of 0x08 alone reads
// "off".
constexpr uint8_t kModeMotorOn = 0x01;
constexpr uint8_t kModeBrake = 0x02;
constexpr uint8_t kModeRegulated = 0x04;

std::string modeText(uint8_t mode) {
    std::string text;
    auto add = [&](const char* part) { text += (text.empty() ? "" : "+") + std::string(part); };
    if (mode & kModeMotorOn) add("on");
    if (mode & kModeBrake) add("brake");
    if (mode & kModeRegulated) add("regulated");
    return text.empty() ? "off" : text;
}

// A value without a word of its own is printed as its number, so an unexpected setting from a
// client still shows in the log.
std::string regulationText(uint8_t regulation) {
    switch (regulation) {
        case 0:
            return "none";
        case 1:
            return "speed";
        case 2:
            return "sync";
        default:
            return std::to_string(regulation);
    }
}

std::string runStateText(uint8_t runState) {
    switch (runState) {
        case 0x00:
            return "idle";
        case 0x10:
            return "ramping up";
        case 0x20:
            return "running";
        case 0x40:
            return "ramping down";
        default:
            return "run state " + std::to_string(runState);
    }
}

// A name from a client as the log prints it: the lines go to a terminal, where a control byte
// in a file name could move the cursor or recolour the screen. Those bytes, and the five codes
// Windows-1252 leaves unassigned (C1 controls once converted), are shown as \xNN.
std::string shownName(const std::string& brickName) {
    std::string shown;
    for (const char c : brickName) {
        // Plain char may be signed: 0xE9 would then be -23, pass the test for control bytes below
        // 0x20 and be escaped although it is printable.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 ||
            byte == 0x9D) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

// Compares the same six fields that describeOutput prints. Keep the two in step: a field that is
// printed but not compared would change without producing a line.
bool sameSettings(const OutputState& a, const OutputState& b) {
    return a.power == b.power && a.mode == b.mode && a.regulationMode == b.regulationMode &&
           a.turnRatio == b.turnRatio && a.runState == b.runState && a.tachoLimit == b.tachoLimit;
}

}  // namespace

// Port 0 gives A, 1 gives B and 2 gives C; a tacho limit of 0 is worded as no limit.
std::string describeOutput(int port, const OutputState& output) {
    return "motor " + std::string(1, static_cast<char>('A' + port)) + ": power " +
           std::to_string(output.power) + ", mode " + modeText(output.mode) + ", regulation " +
           regulationText(output.regulationMode) + ", turn ratio " + std::to_string(output.turnRatio) + ", " +
           runStateText(output.runState) + ", " +
           (output.tachoLimit == 0 ? std::string("no limit")
                                   : "limit " + std::to_string(output.tachoLimit) + " degrees");
}

// take() reads brick_, so brick_ has to stay declared before last_ in the class: members are
// initialised in declaration order.
ActivityLog::ActivityLog(const Brick& brick) : brick_(brick), last_(take()) {}

// Takes no lock itself; newLines calls it with mutex_ already held, and locking that mutex again
// here would be undefined behaviour. For tones and sounds only the counts are kept, as they mark
// where the next comparison starts.
ActivityLog::Picture ActivityLog::take() const {
    Picture picture;
    picture.toneCount = brick_.toneLog().size();
    picture.soundCount = brick_.soundLog().size();
    for (int port = 0; port < 3; ++port) picture.outputs[static_cast<size_t>(port)] = brick_.output(port);
    picture.program = brick_.runningProgram();
    for (const FileInfo& file : brick_.files()) picture.fileSizes[file.name] = file.data.size();
    return picture;
}

std::vector<std::string> ActivityLog::newLines() {
    // Held to the end, so that two callers cannot compare against the same last_ and report one
    // event twice.
    std::lock_guard lock(mutex_);
    const std::vector<ToneEvent> tones = brick_.toneLog();
    const std::vector<SoundEvent> sounds = brick_.soundLog();
    Picture now = take();
    // The logs may have grown between reading them and taking the picture; count what was read.
    now.toneCount = tones.size();
    // For example, if 5 sounds were read and a sixth arrives before take(), storing 6 would skip
    // it for good; storing 5 leaves it for the next call.
    now.soundCount = sounds.size();

    std::vector<std::string> lines;
    for (size_t i = last_.toneCount; i < tones.size(); ++i)
        lines.push_back("tone " + std::to_string(tones[i].frequencyHz) + " Hz for " +
                        std::to_string(tones[i].durationMs) + " ms");
    for (size_t i = last_.soundCount; i < sounds.size(); ++i)
        lines.push_back("sound " + shownName(sounds[i].fileName) + (sounds[i].loop ? " (looping)" : ""));
    for (size_t port = 0; port < now.outputs.size(); ++port)
        if (!sameSettings(last_.outputs[port], now.outputs[port]))
            lines.push_back(describeOutput(static_cast<int>(port), now.outputs[port]));
    // A switch from one program to another between two calls gives both lines, the stop first.
    if (last_.program != now.program) {
        if (last_.program) lines.push_back("program stopped: " + shownName(*last_.program));
        if (now.program) lines.push_back("program started: " + shownName(*now.program));
    }
    for (const auto& [name, size] : last_.fileSizes)
        if (now.fileSizes.count(name) == 0) lines.push_back("file deleted: " + shownName(name));
    // A file counts as written when its name is new or its size differs from the last picture;
    // contents are not compared.
    for (const auto& [name, size] : now.fileSizes) {
        auto before = last_.fileSizes.find(name);
        if (before == last_.fileSizes.end() || before->second != size)
            lines.push_back("file written: " + shownName(name) + " (" + std::to_string(size) + " bytes)");
    }
    // Moved only after the last use of now; from here on it is the baseline for the next call.
    last_ = std::move(now);
    for (std::string& line : lines) line.insert(0, "nxt-sim: ");
    return lines;
}

}  // namespace nxtsim
