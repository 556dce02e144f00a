// SPDX-License-Identifier: GPL-3.0-or-later
// Serves one simulated brick to the driver: on a Unix stream socket inside the runtime folder
// and, on request, on a pseudo-terminal, both with the 2-byte little-endian length prefix of the
// Bluetooth framing. Each connection is answered telegram by telegram; several may be open.
//
// The socket's file name tells the driver how the brick is attached:
//   usb-<address>.sock, com<N>-<address>.sock, bth-<address>.sock
// with <address> the twelve upper-case hex digits of the brick's Bluetooth address. A Bluetooth
// brick answers telegrams only once it is paired; a connection whose first frame is the pairing
// request  FE 'P' <passkey bytes>  gets the reply  FE 'P' <0 accepted | 1 refused>.
// docs/sim-socket-contract.md is the contract with the driver, which keeps these rules in code of
// its own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sim_brick.h"

namespace nxtsim {

// The folder simulated bricks are found in: $NXT_SIM_DIR, else $XDG_RUNTIME_DIR/nxt-sim, else
// /tmp/nxt-sim-<uid>.
std::string defaultRuntimeDir();
// Creates the folder (mode 0700) if missing; false, with a reason, when it exists but belongs to
// another user or is open to others.
bool prepareRuntimeDir(const std::string& dir, std::string* error);
std::string socketFileName(const BrickConfig& config);
// The marks a simulator keeps beside its socket for what the PC would know of a real device:
// another program holds it (a claimed USB interface, a tty in use), or it is paired with this PC.
enum class Mark { Held, Paired };
std::string markPath(const std::string& socketPath, Mark mark);
// The boot ROM's socket of the same brick in firmware-update mode: samba-<address>.sock.
std::string bootRomSocketFileName(const BrickConfig& config);

struct ServerOptions {
    std::string runtimeDir;  // empty: defaultRuntimeDir()
    bool socket = true;
    bool pty = false;
    // Served as a brick another program holds: the driver finds it, but may not open it.
    bool held = false;
    // Called on the server's thread after the brick has handled each telegram.
    std::function<void()> afterTelegram;
    // Once: telegram N+1 is not carried out and its connection is closed (cutLinkAfter).
    uint32_t cutAfterTelegrams = 0;
    // Once: from telegram N+1 on, its connection stops carrying (stallLinkAfter).
    uint32_t stallAfterTelegrams = 0;
};

class Server {
public:
    // Starts serving on a thread of its own; nullptr with a reason on failure.
    static std::unique_ptr<Server> start(Brick& brick, const ServerOptions& options, std::string* error);
    ~Server();  // stop()
    // Closes every connection and the listening socket, removes the socket file, joins the thread.
    void stop();
    // Closes every open connection, as if the brick had been unplugged, and stops accepting.
    void unplug();
    // Once: the telegram `telegrams`+1 from now (on any connection) is not carried out and its
    // connection is closed unanswered, as a link lost there; the brick keeps its state (its
    // handles taken stay taken) and takes new connections. Replaces a cut armed before.
    void cutLinkAfter(uint32_t telegrams);
    // Once: from the telegram `telegrams`+1 from now on (on any connection but a pseudo-terminal),
    // that connection stops carrying: nothing more of it is carried out or answered, and what the
    // PC writes stays unread, until the PC closes it. The brick keeps its state and serves new
    // connections: a radio link that fell silent, which a new connection gets past.
    void stallLinkAfter(uint32_t telegrams);
    // The same, once every reply already due has gone out: a brick that restarts after its last
    // answer.
    void unplugAfterReplies();
    const std::string& socketPath() const;
    const std::string& ptyPath() const;  // the slave side, e.g. /dev/pts/7; empty without pty

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

private:
    Server() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace nxtsim
