// SPDX-License-Identifier: GPL-3.0-or-later
// nxtsim::Brick: the lock around the brick's state, the dispatch of each telegram by its type
// byte, what the brick's UI does on its own (its settings file, the end of a program), and the
// faults that belong to the brick itself (a wrong opcode in every reply).
#include "sim_brick.h"

#include <algorithm>

#include "brick_state.h"
#include "display_picture.h"
#include "loader_status.h"
#include "name_rules.h"
#include "telegram_codec.h"

namespace nxtsim {

namespace {

constexpr uint8_t kDirectCommand = 0x00, kSystemCommand = 0x01, kReplyTelegram = 0x02;
// Added to a command's type byte: 0x80 is a direct command and 0x81 a system command that wants no
// reply.
constexpr uint8_t kNoReplyBit = 0x80;
constexpr size_t kUsbTelegramBytes = 64;
constexpr const char* kSettingsFileName = "NVConfig.sys";
// Our stand-in for the UI's defaults; only the size (6 bytes) is the brick's own.
constexpr uint8_t kDefaultSettings[] = {0x01, 0x03, 0x04, 0x00, 0x00, 0x00};

// Takes the configuration rather than the state because the constructor below needs the time while
// the state is still being built.
std::chrono::steady_clock::time_point startTime(const BrickConfig& config) {
    return config.clock ? config.clock() : std::chrono::steady_clock::now();
}

}  // namespace

namespace detail {

// The parameter is moved from at once, so the other initialisers read the member config. Members
// are initialised in the order of their declaration, so config must stay declared before them. A
// name over 15 characters is cut here, not refused.
BrickState::BrickState(BrickConfig brickConfig)
    : config(std::move(brickConfig)),
      name(config.name.substr(0, 15)),
      batteryMillivolts(config.batteryMillivolts),
      outputs(startTime(config)),
      inputs(startTime(config), config.sensors),
      lastKeepAlive(startTime(config)) {
    showHomeScreen(modules, name);
    writeSettingsFileIfMissing(*this);
}

// An existing settings file keeps its contents; the defaults are written only when it is missing.
// What findListed returns counts only if its name also matches with case ignored.
void writeSettingsFileIfMissing(BrickState& state) {
    if (!state.config.settingsFile) return;
    const StoredFile* existing = state.files.findListed(kSettingsFileName);
    if (existing && sameNameIgnoringCase(existing->name, kSettingsFileName)) return;
    state.files.add(kSettingsFileName,
                    std::vector<uint8_t>(std::begin(kDefaultSettings), std::end(kDefaultSettings)));
}

void endProgram(BrickState& state) {
    // Makes the call harmless when nothing runs, so enterBootRom can call it without asking first.
    if (!state.runningProgram) return;
    // A program whose handle was let go by a second START PROGRAM still closes that number,
    // whoever holds it now.
    if (state.programHandleReleased)
        state.files.close(state.programHandle);
    else
        state.files.releaseProgramHandle(state.programHandle);
    state.programHandleReleased = false;
    state.runningProgram.reset();
    state.inputs.resetAll(state.now());
}

}  // namespace detail

// The state is made here, where its type is complete. The shared pointer keeps the matching
// deleter, so the header can do with a forward declaration.
Brick::Brick(BrickConfig config) : state_(std::make_shared<State>(std::move(config))) {}

std::optional<std::vector<uint8_t>> Brick::handleTelegram(std::span<const uint8_t> telegram) {
    std::lock_guard lock(mutex_);
    State& state = *state_;
    // Counted before any check, so empty telegrams, unknown types and those that arrive in
    // firmware-update mode move the count on as well.
    ++state.telegramCount;
    if (telegram.empty() || state.bootedToSamba) return std::nullopt;
    const uint8_t type = telegram[0];
    // Without the no-reply bit 0x81 becomes 0x01 and is dispatched as a system command. 0x82
    // becomes 0x02, passes the next test, which looks at the whole type byte, and is dropped by
    // the one after it.
    const uint8_t kind = type & static_cast<uint8_t>(~kNoReplyBit);
    if (type == kReplyTelegram) return std::nullopt;                            // accepted, never answered
    if (kind != kDirectCommand && kind != kSystemCommand) return std::nullopt;  // unknown type: dropped
    std::optional<std::vector<uint8_t>> reply;
    if (telegram.size() < 2) {
        // The firmware answers with as many bytes as it received, and the one it sets is the
        // reply type.
        reply = std::vector<uint8_t>{Reply::kReplyType};
    } else if (kind == kDirectCommand) {
        reply = detail::handleDirectCommand(state, telegram);
    } else {
        reply = detail::handleSystemCommand(state, telegram);
    }
    // The command has been carried out by now; the no-reply bit only discards its answer. A
    // handler that returned nothing ends here too, so the lines below can rely on a reply.
    if ((type & kNoReplyBit) || !reply) return std::nullopt;
    // One USB packet carries the whole reply; the firmware never sends more.
    if (state.config.attachment == Attachment::Usb && reply->size() > kUsbTelegramBytes)
        reply->resize(kUsbTelegramBytes);
    // Kept after the cut to one packet but before the opcode fault, so the stored copy has the
    // length that was sent and the right opcode.
    state.lastReply = *reply;
    // Flipping the lowest bit guarantees a different opcode, for example 0x89 instead of 0x88. A
    // reply of one byte has no opcode and stays as it is.
    if (state.config.wrongOpcode && reply->size() > 1) (*reply)[1] ^= 0x01;
    return reply;
}

void Brick::loseWrittenFile(uint8_t handle) {
    std::lock_guard lock(mutex_);
    state_->files.abandonWrite(handle);
}

bool Brick::addFile(const std::string& name, std::vector<uint8_t> data) {
    std::lock_guard lock(mutex_);
    return state_->files.add(name, std::move(data)) == status::kSuccess;
}

// Names and contents are copied under the lock, so the result stays valid while later telegrams
// change or delete files.
std::vector<FileInfo> Brick::files() const {
    std::lock_guard lock(mutex_);
    std::vector<FileInfo> infos;
    for (const StoredFile* file : state_->files.listedFiles()) infos.push_back({file->name, file->data});
    return infos;
}

std::optional<FileInfo> Brick::file(const std::string& name) const {
    std::lock_guard lock(mutex_);
    for (const StoredFile* file : state_->files.listedFiles())
        if (sameNameIgnoringCase(file->name, name)) return FileInfo{file->name, file->data};
    return std::nullopt;
}

uint32_t Brick::freeFlashBytes() const {
    std::lock_guard lock(mutex_);
    return state_->files.reportedFreeBytes();
}

OutputState Brick::output(int port) const {
    std::lock_guard lock(mutex_);
    // A port outside the range yields a default OutputState, all zeros, not an error.
    if (port < 0 || port >= MotorOutputs::kOutputCount) return {};
    return state_->outputs.get(port, state_->now());
}

std::vector<ToneEvent> Brick::toneLog() const {
    std::lock_guard lock(mutex_);
    return state_->tones;
}

std::vector<SoundEvent> Brick::soundLog() const {
    std::lock_guard lock(mutex_);
    return state_->sounds;
}

uint32_t Brick::telegramCount() const {
    std::lock_guard lock(mutex_);
    return state_->telegramCount;
}

void Brick::countUnansweredTelegram() {
    std::lock_guard lock(mutex_);
    ++state_->telegramCount;
}

std::optional<bool> Brick::pair(const std::string& passkey) {
    std::lock_guard lock(mutex_);
    // Tested before the passkey, so even the right one gets no answer while a program runs. A
    // wrong passkey returns false and leaves an earlier pairing in place.
    if (state_->runningProgram) return std::nullopt;
    if (passkey != state_->config.passkey) return false;
    state_->paired = true;
    return true;
}

bool Brick::paired() const {
    std::lock_guard lock(mutex_);
    return state_->paired;
}

const BrickConfig& Brick::config() const { return state_->config; }

std::string Brick::name() const {
    std::lock_guard lock(mutex_);
    return state_->name;
}

void Brick::setBatteryMillivolts(uint16_t millivolts) {
    std::lock_guard lock(mutex_);
    state_->batteryMillivolts = millivolts;
}

std::optional<std::string> Brick::runningProgram() const {
    std::lock_guard lock(mutex_);
    return state_->runningProgram;
}

std::vector<std::string> Brick::programInbox(int mailbox) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    if (mailbox < 1 || mailbox > 10) return texts;
    // Mailboxes 1..10 are queues 0..9 here. Each text ends at its first zero byte, or at the end
    // of the message if it has none.
    for (const std::vector<uint8_t>& message : state_->mailboxes[static_cast<size_t>(mailbox - 1)])
        texts.emplace_back(message.begin(), std::find(message.begin(), message.end(), uint8_t{0}));
    return texts;
}

bool Brick::programSends(int mailbox, const std::string& text) {
    std::lock_guard lock(mutex_);
    // The terminating zero is stored with the text, so it counts towards the size limit.
    if (!state_->runningProgram || mailbox < 1 || mailbox > 10 ||
        text.size() + 1 > detail::BrickState::kMaxMessageBytes)
        return false;
    // The program's outgoing messages use the second ten queues: mailbox 3 is queue 12, while its
    // inbox is queue 2.
    auto& queue = state_->mailboxes[static_cast<size_t>(mailbox - 1 + 10)];
    if (queue.size() == detail::BrickState::kMessagesPerMailbox) queue.pop_front();
    std::vector<uint8_t> message(text.begin(), text.end());
    message.push_back(0);
    queue.push_back(std::move(message));
    return true;
}

bool Brick::inBootRom() const {
    std::lock_guard lock(mutex_);
    return state_->bootedToSamba;
}

void Brick::enterBootRom() {
    std::lock_guard lock(mutex_);
    // The program is ended first, which closes or releases its handle and resets the inputs. Once
    // the flag is set, handleTelegram answers nothing more.
    detail::endProgram(*state_);
    state_->bootedToSamba = true;
}

void Brick::startNewFirmware() {
    std::lock_guard lock(mutex_);
    // Copied before the state is replaced, since the new state is built from it. Only the name is
    // brought over from the running state; a voltage set with setBatteryMillivolts goes back to
    // the configured one.
    BrickConfig config = state_->config;
    config.name = state_->name;
    config.firmwareMajor = 1;
    config.firmwareMinor = 29;
    *state_ = State(std::move(config));
}

}  // namespace nxtsim
