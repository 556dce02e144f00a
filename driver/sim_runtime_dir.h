// SPDX-License-Identifier: GPL-3.0-or-later
// Where simulated bricks are found: the runtime folder, whether it may be trusted, and the names
// of the sockets in it (usb-<ADDR12>.sock, com<N>-<ADDR12>.sock, bth-<ADDR12>.sock). The
// simulator keeps the same rules in code of its own; docs/sim-socket-contract.md is the contract.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nxtdriver {

// FirmwareUpdate: the boot ROM of a simulated brick in firmware-update mode (samba-<ADDR12>.sock).
enum class SimAttachment { Usb, Serial, Bluetooth, FirmwareUpdate };

struct SimSocket {
    SimAttachment attachment = SimAttachment::Usb;
    int comPort = 0;       // 1..8 for Serial
    std::string address;   // twelve upper-case hex digits
    std::string fileName;  // e.g. "usb-0016530A757B.sock"
};

// $NXT_SIM_DIR, else $XDG_RUNTIME_DIR/nxt-sim, else /tmp/nxt-sim-<uid>.
std::string simRuntimeDir();
// A real folder (not a symlink) that belongs to this user and that no one else may enter, inside
// folders that only this user or root can change: anyone who could write in one of them could
// put a folder of their own in its place. Anyone who could write in the runtime folder could pose
// as a brick and receive the user's files. (The socket's peer is checked again at connect.)
bool isTrustedRuntimeDir(const std::string& dir);
std::optional<SimSocket> parseSimSocketName(std::string_view fileName);
std::string simSocketFileName(SimAttachment attachment, int comPort, std::string_view address);
// The sockets of a trusted folder, sorted by file name; nothing from an untrusted or missing one.
std::vector<SimSocket> listSimSockets(const std::string& dir);
// Twelve upper-case hex digits.
bool isSimAddress(std::string_view text);

// Marks a simulator leaves beside its socket, standing for what the PC itself would know of the
// device: another program holds it (as a claimed USB interface or a tty in use), or it is paired.
enum class SimMark { Held, Paired };
// Whether the mark stands beside the socket at that path.
bool hasSimMark(const std::string& socketPath, SimMark mark);

}  // namespace nxtdriver
