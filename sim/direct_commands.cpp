// SPDX-License-Identifier: GPL-3.0-or-later
// The brick's answer to direct commands (type 00/80): programs, sounds, outputs, inputs,
// mailboxes, low-speed (I2C) ports, battery and keep-alive. Out-of-range ports give C0 with the
// reply at full length and all-zero data, as the firmware's VM handler leaves it.
#include <algorithm>

#include "brick_state.h"
#include "loader_status.h"
#include "telegram_codec.h"

namespace nxtsim::detail {

namespace {

// Carries out one direct command against the shared BrickState and builds its reply.
// handleDirectCommand picks the opcode from byte 1 and either answers in place or hands the reader
// to a helper, which finds its arguments from byte 2 on. Each reply has a length fixed by its
// opcode, with the status ahead of the data that starts at byte 3, so a refusal sets the status
// and fills in no data. Programs and mailboxes are tied together: messages move only while a
// program runs, and starting one empties the queues.
constexpr size_t kNameField = 20;
// Stands for all outputs at once in SET OUTPUT STATE only. It is no valid output number, so
// reading a state or resetting a position with it is refused.
constexpr uint8_t kAllOutputs = 0xFF;
constexpr uint16_t kToneMinHz = 220, kToneMaxHz = 14080, kToneMinMs = 10;
constexpr size_t kLowSpeedReplyBytes = 16;
// Limits the inbox number that MESSAGE READ merely echoes; the queue it reads is chosen by the
// remote inbox, which goes up to 19.
constexpr size_t kLocalInboxCount = 10;
// The start of every executable file (.rxe, .rtm).
constexpr char kProgramSignature[] = "MindstormsNXT";

// The values are those sent on the wire. 0x12 is not among them and gets the unknown-opcode
// answer.
enum Opcode : uint8_t {
    kStartProgram = 0x00,
    kStopProgram = 0x01,
    kPlaySoundFile = 0x02,
    kPlayTone = 0x03,
    kSetOutputState = 0x04,
    kSetInputMode = 0x05,
    kGetOutputState = 0x06,
    kGetInputValues = 0x07,
    kResetInputScaledValue = 0x08,
    kMessageWrite = 0x09,
    kResetMotorPosition = 0x0A,
    kGetBatteryLevel = 0x0B,
    kStopSoundPlayback = 0x0C,
    kKeepAlive = 0x0D,
    kLsGetStatus = 0x0E,
    kLsWrite = 0x0F,
    kLsRead = 0x10,
    kGetCurrentProgramName = 0x11,
    kMessageRead = 0x13,
};

// The port is unsigned, so the upper bound is the whole check.
bool validOutput(uint8_t port) { return port < MotorOutputs::kOutputCount; }
bool validInput(uint8_t port) { return port < SensorInputs::kInputCount; }

// The whole reply of a command without data: type, opcode and status. The name does not clash with
// the status:: constants, because lookup before :: passes over functions.
std::vector<uint8_t> status(uint8_t op, uint8_t code) { return Reply(op, 3, code).take(); }

std::vector<uint8_t> setOutputState(BrickState& state, const TelegramReader& in) {
    const uint8_t port = in.u8(2);
    if (!validOutput(port) && port != kAllOutputs) return status(kSetOutputState, status::kOutOfRange);
    OutputState requested;
    // Power and turn ratio are signed on the wire: byte 0x9C means -100.
    requested.power = static_cast<int8_t>(in.u8(3));
    requested.mode = in.u8(4);
    requested.regulationMode = in.u8(5);
    requested.turnRatio = static_cast<int8_t>(in.u8(6));
    requested.runState = in.u8(7);
    requested.tachoLimit = in.u32(8);
    // Read once, so that outputs set together share the same moment and stay in step.
    const auto now = state.now();
    for (int p = 0; p < MotorOutputs::kOutputCount; ++p)
        if (port == kAllOutputs || port == p) state.outputs.set(p, requested, now);
    return status(kSetOutputState, status::kSuccess);
}

std::vector<uint8_t> getOutputState(BrickState& state, const TelegramReader& in) {
    const uint8_t port = in.u8(2);
    // 25 bytes: the last of the four 32-bit fields starts at 21. A refused port gets the same
    // length, so a host can rely on it.
    Reply reply(kGetOutputState, 25);
    if (!validOutput(port)) {
        reply.setStatus(status::kOutOfRange);
        return reply.take();
    }
    const OutputState s = state.outputs.get(port, state.now());
    reply.u8(3, port);
    reply.u8(4, static_cast<uint8_t>(s.power));
    reply.u8(5, s.mode);
    reply.u8(6, s.regulationMode);
    reply.u8(7, static_cast<uint8_t>(s.turnRatio));
    reply.u8(8, s.runState);
    reply.u32(9, s.tachoLimit);
    // The counts are signed; the cast keeps their bits, so -1 goes out as FF FF FF FF.
    reply.u32(13, static_cast<uint32_t>(s.tachoCount));
    reply.u32(17, static_cast<uint32_t>(s.blockTachoCount));
    reply.u32(21, static_cast<uint32_t>(s.rotationCount));
    return reply.take();
}

std::vector<uint8_t> getInputValues(BrickState& state, const TelegramReader& in) {
    const uint8_t port = in.u8(2);
    // 16 bytes: four 16-bit values from byte 8 on, the last at 14.
    Reply reply(kGetInputValues, 16);
    if (!validInput(port)) {
        reply.setStatus(status::kOutOfRange);
        return reply.take();
    }
    const InputValues v = state.inputs.values(port, state.now());
    reply.u8(3, port);
    reply.u8(4, v.valid ? 1 : 0);
    reply.u8(5, 0);  // "calibrated" is never set by the firmware
    reply.u8(6, v.type);
    reply.u8(7, v.mode);
    reply.u16(8, v.raw);
    reply.u16(10, v.normalized);
    // Scaled and calibrated values can be negative; the cast keeps the two's complement bits for
    // the host.
    reply.u16(12, static_cast<uint16_t>(v.scaled));
    reply.u16(14, static_cast<uint16_t>(v.calibrated));
    return reply.take();
}

// Queues a message for the running program. The order of the checks decides which error a host
// sees: without a program, a size of 60 gives kOutOfRange but a size of 0 gives kNoActiveProgram.
std::vector<uint8_t> messageWrite(BrickState& state, const TelegramReader& in) {
    const uint8_t inbox = in.u8(2), sizeBytes = in.u8(3);
    // The size is checked before anything else, the program included.
    if (sizeBytes > BrickState::kMaxMessageBytes) return status(kMessageWrite, status::kOutOfRange);
    if (!state.runningProgram) return status(kMessageWrite, status::kNoActiveProgram);
    if (inbox >= BrickState::kMailboxCount) return status(kMessageWrite, status::kIllegalMailbox);
    // The size counts the terminating zero, which must be the message's last byte. A size of 3
    // fills bytes 4 to 6, so byte 3 + 3 = 6 has to be 0.
    if (sizeBytes == 0 || sizeBytes > BrickState::kMaxMessageBytes || in.u8(3 + size_t{sizeBytes}) != 0)
        return status(kMessageWrite, status::kOutOfRange);
    auto& queue = state.mailboxes[inbox];
    // The queue holds five, so a sixth message pushes out the first and the host still gets
    // success.
    if (queue.size() == BrickState::kMessagesPerMailbox) queue.pop_front();  // the oldest gives way
    // The zero at the end is stored as well, and messageRead counts it in the size it reports.
    queue.push_back(in.bytes(4, sizeBytes));
    return status(kMessageWrite, status::kSuccess);
}

std::vector<uint8_t> messageRead(BrickState& state, const TelegramReader& in) {
    const uint8_t remoteInbox = in.u8(2), localInbox = in.u8(3);
    const bool remove = in.u8(4) != 0;
    // 64 bytes: 5 ahead of the message and room for the longest one, 59. Shorter messages and
    // errors get the same length, so the host has to go by the size in byte 4.
    Reply reply(kMessageRead, 64);
    if (!state.runningProgram) {
        reply.setStatus(status::kNoActiveProgram);
    } else if (remoteInbox >= BrickState::kMailboxCount || localInbox >= kLocalInboxCount) {
        reply.setStatus(status::kIllegalMailbox);
    } else if (state.mailboxes[remoteInbox].empty()) {
        reply.setStatus(status::kMailboxEmpty);
    } else {
        auto& queue = state.mailboxes[remoteInbox];
        reply.u8(3, localInbox);
        reply.u8(4, static_cast<uint8_t>(queue.front().size()));
        reply.bytes(5, queue.front());
        // Comes last because the reply is filled from the front message. Without the remove flag
        // the next read gives the same message again.
        if (remove) queue.pop_front();
    }
    return reply.take();
}

// LSGETSTATUS/LSREAD/LSWRITE all need a port configured for I2C.
bool lowSpeedReady(const BrickState& state, uint8_t port) {
    // The port is checked first, so isLowSpeed never sees a number out of range. LSGETSTATUS and
    // LSREAD therefore answer a bad port with kChannelNotConfigured; only lsWrite tells the two
    // cases apart.
    return validInput(port) && state.inputs.isLowSpeed(port);
}

std::vector<uint8_t> lsWrite(BrickState& state, const TelegramReader& in) {
    const uint8_t port = in.u8(2), txBytes = in.u8(3), rxBytes = in.u8(4);
    if (!validInput(port)) return status(kLsWrite, status::kOutOfRange);  // before anything else
    if (!lowSpeedReady(state, port) || !state.inputs.lowSpeedChannelReady(port, state.now()))
        return status(kLsWrite, status::kChannelNotConfigured);
    // Checked before any data is taken from the telegram, for the bytes to send and the bytes
    // expected back alike.
    if (txBytes > SensorInputs::kLowSpeedBufferBytes || rxBytes > SensorInputs::kLowSpeedBufferBytes)
        return status(kLsWrite, status::kIllegalSize);
    // Success means only that the transfer was handed over. The host learns how it went from
    // LSGETSTATUS and fetches the data with LSREAD.
    state.inputs.lowSpeedWrite(port, in.bytes(5, txBytes), rxBytes, state.now());
    return status(kLsWrite, status::kSuccess);
}

std::vector<uint8_t> lsRead(BrickState& state, const TelegramReader& in) {
    const uint8_t port = in.u8(2);
    // Always 20 bytes, 4 + 16; byte 3 says how many of the 16 are data.
    Reply reply(kLsRead, 4 + kLowSpeedReplyBytes);
    if (!lowSpeedReady(state, port)) {
        reply.setStatus(status::kChannelNotConfigured);
        return reply.take();
    }
    // lowSpeedRead reports its status through this. The data it returns goes into the reply
    // whatever the code is.
    uint8_t code = 0;
    const std::vector<uint8_t> data = state.inputs.lowSpeedRead(port, state.now(), &code);
    reply.setStatus(code);
    reply.u8(3, static_cast<uint8_t>(data.size()));
    reply.bytes(4, data);
    return reply.take();
}

std::vector<uint8_t> playSoundFile(BrickState& state, const TelegramReader& in) {
    const bool loop = in.u8(2) != 0;
    const StoredFile* file = state.files.findListed(in.asciiz(3, kNameField));
    if (!file) return status(kPlaySoundFile, status::kOutOfRange);
    // Only noted as an event, under the name the file store holds; the file's contents are not
    // looked at.
    state.sounds.push_back({file->name, loop});
    return status(kPlaySoundFile, status::kSuccess);
}

bool isProgram(const StoredFile& file) {
    // The size test comes first so that the comparison cannot run past a short file. sizeof counts
    // the literal's closing zero, hence the - 1: 13 characters are compared, and a 12-byte file is
    // no program.
    return file.data.size() >= sizeof kProgramSignature - 1 &&
           std::equal(kProgramSignature, kProgramSignature + sizeof kProgramSignature - 1, file.data.begin());
}

// The request only reaches the UI, which loads the file: a file that is no program answers
// success all the same, and nothing runs. While a program runs the UI starts nothing, yet the
// firmware lets go of the running program's file handle: its file may then be deleted, and the
// number goes to the next file opened, which the program closes when it ends.
std::vector<uint8_t> startProgram(BrickState& state, const TelegramReader& in) {
    // An unknown name is refused before the running program is considered, so it does not cost
    // that program its handle.
    const StoredFile* file = state.files.findListed(in.asciiz(2, kNameField));
    if (!file) return status(kStartProgram, status::kOutOfRange);
    if (state.runningProgram) {
        // Only the first extra START lets go of the handle. A third one must not, since the number
        // may have passed to another file.
        if (!state.programHandleReleased) state.files.releaseProgramHandle(state.programHandle);
        state.programHandleReleased = true;
        return status(kStartProgram, status::kSuccess);
    }
    if (!isProgram(*file)) return status(kStartProgram, status::kSuccess);
    const std::optional<uint8_t> handle = state.files.holdForProgram(file);
    // When the store grants no handle, nothing runs, yet the host gets success as with a file that
    // is no program.
    if (!handle) return status(kStartProgram, status::kSuccess);
    state.runningProgram = file->name;
    state.programHandle = *handle;
    // Otherwise the new program would find messages left from an earlier run.
    for (auto& queue : state.mailboxes) queue.clear();
    return status(kStartProgram, status::kSuccess);
}

std::vector<uint8_t> playTone(BrickState& state, const TelegramReader& in) {
    // Values out of range are pulled to the nearest limit, not refused: 100 Hz becomes 220, and a
    // duration of 0 becomes 10 ms.
    const uint16_t frequencyHz = std::clamp(in.u16(2), kToneMinHz, kToneMaxHz);
    const uint16_t durationMs = std::max(in.u16(4), kToneMinMs);
    state.tones.push_back({frequencyHz, durationMs});
    return status(kPlayTone, status::kSuccess);
}

}  // namespace

// Builds a reply for every telegram, unknown opcodes included. The type byte is not looked at, so
// a telegram that wants no reply gets one built here as well.
std::vector<uint8_t> handleDirectCommand(BrickState& state, std::span<const uint8_t> telegram) {
    const TelegramReader in(telegram);
    const uint8_t op = in.u8(1);
    switch (op) {
        case kStartProgram:
            return startProgram(state, in);
        case kStopProgram: {
            // endProgram accepts that nothing runs, so the error has to be given here.
            if (!state.runningProgram) return status(op, status::kNoActiveProgram);
            endProgram(state);
            return status(op, status::kSuccess);
        }
        case kPlaySoundFile:
            return playSoundFile(state, in);
        case kPlayTone:
            return playTone(state, in);
        case kSetOutputState:
            return setOutputState(state, in);
        case kSetInputMode: {
            const uint8_t port = in.u8(2), type = in.u8(3);
            // Port and type are checked, while the mode byte is passed on as it came.
            if (!validInput(port) || type > SensorInputs::kLastSensorType)
                return status(op, status::kOutOfRange);
            state.inputs.setMode(port, type, in.u8(4), state.now());
            return status(op, status::kSuccess);
        }
        case kGetOutputState:
            return getOutputState(state, in);
        case kGetInputValues:
            return getInputValues(state, in);
        case kResetInputScaledValue: {
            if (!validInput(in.u8(2))) return status(op, status::kOutOfRange);
            state.inputs.resetScaledValue(in.u8(2), state.now());
            return status(op, status::kSuccess);
        }
        case kMessageWrite:
            return messageWrite(state, in);
        case kResetMotorPosition: {
            if (!validOutput(in.u8(2))) return status(op, status::kOutOfRange);
            state.outputs.resetPosition(in.u8(2), in.u8(3) != 0, state.now());
            return status(op, status::kSuccess);
        }
        case kGetBatteryLevel: {
            // 5 bytes: the 16-bit millivolts follow the three bytes every reply starts with.
            Reply reply(op, 5);
            reply.u16(3, state.batteryMillivolts);
            return reply.take();
        }
        // Changes nothing: tones and sounds are lists of what was asked for, and they keep their
        // entries.
        case kStopSoundPlayback:
            return status(op, status::kSuccess);
        case kKeepAlive: {
            // Notes the time of this command; the answer is the fixed sleep timeout, 600000 ms or
            // ten minutes.
            state.lastKeepAlive = state.now();
            Reply reply(op, 7);
            reply.u32(3, BrickState::kSleepTimeoutMs);
            return reply.take();
        }
        case kLsGetStatus: {
            Reply reply(op, 4);
            // Three outcomes: a port not set up, a channel with an error, or the number of bytes
            // ready. ls is declared in the second condition and still in scope in the last branch;
            // with an error byte 3 is left alone.
            if (!lowSpeedReady(state, in.u8(2)))
                reply.setStatus(status::kChannelNotConfigured);
            else if (const LowSpeedStatus ls = state.inputs.lowSpeedStatus(in.u8(2), state.now());
                     ls.status != 0)
                reply.setStatus(ls.status);
            else
                reply.u8(3, ls.bytesReady);
            return reply.take();
        }
        case kLsWrite:
            return lsWrite(state, in);
        case kLsRead:
            return lsRead(state, in);
        case kGetCurrentProgramName: {
            // 23 bytes: the name field of 20 follows the first three, and its length does not
            // depend on the name.
            Reply reply(op, 23);
            if (!state.runningProgram)
                reply.setStatus(status::kNoActiveProgram);
            else
                reply.text(3, *state.runningProgram, kNameField);
            return reply.take();
        }
        case kMessageRead:
            return messageRead(state, in);
        default:
            return status(op, status::kUnknownOpcode);
    }
}

}  // namespace nxtsim::detail
