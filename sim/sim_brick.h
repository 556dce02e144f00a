// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated NXT brick: its state (name, address, versions, flash with 256-byte sectors, files
// listed newest first, handles, the eleven firmware modules, outputs, inputs, battery, keep-alive) and
// its answer to each telegram, as a real brick with firmware 1.29 gives it. Thread-safe: one lock
// guards the state, so a server thread may answer telegrams while a test inspects the brick.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sensor_inputs.h"

namespace nxtsim {

enum class Attachment { Usb, Serial, Bluetooth };

struct BrickConfig {
    std::string name = "NXT";  // at most 15 characters
    std::array<uint8_t, 6> btAddress = {0x00, 0x16, 0x53, 0x0A, 0x75, 0x7B};
    Attachment attachment = Attachment::Usb;
    int comPort = 1;               // 1..8, for Attachment::Serial
    std::string passkey = "1234";  // Bluetooth pairing
    uint8_t protocolMajor = 1, protocolMinor = 124;
    uint8_t firmwareMajor = 1, firmwareMinor = 29;
    uint16_t batteryMillivolts = 8000;
    bool rechargeable = false;         // the rechargeable pack fitted rather than six AA cells
    AttachedSensors sensors{};         // ports 1..4; default: Matching
    uint32_t latencyMicroseconds = 0;  // added before each reply
    // Bluetooth: how long the user takes to type the passkey on the brick's buttons before the
    // pairing is answered (about five seconds for four digits).
    uint32_t pairingDelayMilliseconds = 0;
    // The link's timing (link_timing.h); 0 leaves that part out.
    uint32_t usbPacketMicroseconds = 0;            // USB: one 64-byte packet per scheduler round
    uint32_t flashPageMicroseconds = 0;            // programming one 256-byte flash page
    uint32_t bluetoothTurnaroundMicroseconds = 0;  // Bluetooth: from a telegram taken to its reply
    uint32_t bluetoothBytesPerSecond = 0;          // Bluetooth: the serial line's rate, each way
    // Bluetooth: 0 is firmware 1.29, whose READ replies carry up to 122 bytes in an ordinary
    // reply and more in one long reply (extended mode, with its faults); another value is the
    // most any READ reply carries, as on a brick without extended mode.
    uint16_t bluetoothReadCapBytes = 0;
    // At its start the brick's UI writes its settings file NVConfig.sys when it is missing (a
    // DELETE removes it until the next start). Off for tests that need an empty brick.
    bool settingsFile = true;
    // Faults, counted in telegrams received on any connection; 0 means never.
    uint32_t dropLinkAfterTelegrams = 0;       // telegram N+1 closes the connection unanswered
    uint32_t stopAnsweringAfterTelegrams = 0;  // telegrams after N are read and never answered
    // The link drops at the WRITE that would take the data bytes written past N (not carried out).
    uint32_t dropLinkAfterWrittenBytes = 0;
    bool wrongOpcode = false;  // every reply echoes a wrong opcode
    // Where the brick's time comes from (outputs turning, sensor signals); empty: the steady
    // clock. Tests set it to step time by hand.
    std::function<std::chrono::steady_clock::time_point()> clock;
};

struct FileInfo {
    std::string name;
    std::vector<uint8_t> data;
};

struct OutputState {
    int8_t power = 0;
    uint8_t mode = 0, regulationMode = 0;
    int8_t turnRatio = 0;
    uint8_t runState = 0;
    uint32_t tachoLimit = 0;
    int32_t tachoCount = 0, blockTachoCount = 0, rotationCount = 0;
};

struct ToneEvent {
    uint16_t frequencyHz;
    uint16_t durationMs;
};

struct SoundEvent {
    std::string fileName;
    bool loop;
};

class Brick {
public:
    explicit Brick(BrickConfig config = {});

    // One telegram, type byte first, without any length prefix. Returns the reply (type byte
    // first) or nothing when the brick sends none (no-reply bit, unknown type byte, a reply
    // telegram, a system opcode the firmware has no reply for). A USB brick's reply is cut to
    // one 64-byte packet, as the firmware sends it.
    std::optional<std::vector<uint8_t>> handleTelegram(std::span<const uint8_t> telegram);

    // Preloads a file as if it had been written; false when the brick would refuse it.
    bool addFile(const std::string& name, std::vector<uint8_t> data);
    void addDemoFiles();                                          // several files of every kind
    std::vector<FileInfo> files() const;                          // as the brick lists them, newest first
    std::optional<FileInfo> file(const std::string& name) const;  // the exact name, case ignored
    uint32_t freeFlashBytes() const;

    OutputState output(int port) const;  // 0..2, tacho counts advanced to now
    std::vector<ToneEvent> toneLog() const;
    std::vector<SoundEvent> soundLog() const;
    uint32_t telegramCount() const;  // telegrams received so far

    // Bluetooth pairing, outside the telegram protocol: true when the passkey is the brick's,
    // nothing while a program runs (the brick takes a pairing only while its menu is idle, and
    // leaves the request unanswered).
    std::optional<bool> pair(const std::string& passkey);
    bool paired() const;

    const BrickConfig& config() const;  // as constructed; the current name is name()
    std::string name() const;           // as SET BRICK NAME left it
    void setBatteryMillivolts(uint16_t millivolts);
    // Counts a telegram the link swallowed before it reached the brick (a fault being played),
    // so that fault thresholds count every telegram received.
    void countUnansweredTelegram();
    std::optional<std::string> runningProgram() const;
    // The running program's side of the mailboxes (mailbox 1..10, text without its terminating
    // zero). What waits in its inbox, oldest first, as MESSAGE WRITE left it; and a message the
    // program sends to the PC, as its MessageWrite to the response queue (mailbox + 10) does:
    // false when no program runs or the text does not fit; a full queue drops its oldest.
    std::vector<std::string> programInbox(int mailbox) const;
    bool programSends(int mailbox, const std::string& text);
    // A WRITE the Bluetooth chip's extended mode garbled: the file open for writing on that
    // handle is lost, as if closed short.
    void loseWrittenFile(uint8_t handle);

    // Firmware-update mode: after BOOT, or for a brick started ticking. The firmware no longer
    // runs; the boot ROM answers instead (boot_rom.h).
    bool inBootRom() const;
    void enterBootRom();
    // A newly written firmware starts: the brick is an NXT with firmware 1.29 again, its file
    // system empty but for the settings file its UI writes; name and address stay, as the
    // Bluetooth chip keeps them.
    void startNewFirmware();

private:
    // The state and the answer to each opcode live in sim_brick.cpp.
    struct State;  // a detail::BrickState (brick_state.h)
    mutable std::mutex mutex_;
    std::shared_ptr<State> state_;
};

}  // namespace nxtsim
