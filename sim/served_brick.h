// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated brick served in whichever mode it is in, and the changes between them: as an NXT on
// its usual socket (sim_server.h), or, after BOOT or when started ticking, in firmware-update mode
// on its boot ROM's socket (boot_rom_server.h). BOOT takes the NXT socket away once its reply is
// out, erases the flash and opens the boot ROM's socket; a started firmware takes that away and,
// after the firmware's start-up time, brings the NXT back with an empty file system.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "boot_rom_server.h"
#include "sam7_chip.h"
#include "sim_brick.h"
#include "sim_server.h"

namespace nxtsim {

struct ServedBrickOptions {
    ServerOptions server;
    bool ticking = false;  // start in firmware-update mode
    ChipFaults chip;
    uint32_t dropBootLinkAfterPages = 0;  // once, see BootRomServerOptions
    uint32_t firmwareStartMs = 0;         // from the started firmware to the NXT's socket
    // Called whenever a socket appears after the start, with its path and the NXT's
    // pseudo-terminal (empty for the boot ROM, and without --pty), on the served brick's thread.
    std::function<void(const std::string& socketPath, const std::string& ptyPath)> socketOpened;
};

class ServedBrick {
public:
    enum class Mode { Nxt, BootRom, Starting, Failed };

    static std::unique_ptr<ServedBrick> start(Brick& brick, const ServedBrickOptions& options,
                                              std::string* error);
    ~ServedBrick();  // stop()
    void stop();

    Mode mode() const;
    // False when the mode was not reached within the timeout.
    bool waitForMode(Mode wanted, std::chrono::milliseconds timeout) const;
    std::string socketPath() const;  // of the mode now served; empty while starting
    std::string ptyPath() const;     // the NXT's pseudo-terminal, when served with one
    std::vector<uint8_t> flash() const;
    uint32_t pagesProgrammed() const;
    std::string error() const;  // why the mode is Failed

    ServedBrick(const ServedBrick&) = delete;
    ServedBrick& operator=(const ServedBrick&) = delete;

private:
    ServedBrick(Brick& brick, const ServedBrickOptions& options) : brick_(brick), options_(options) {}
    bool openNxt(std::string* error);
    bool openBootRom(std::string* error);
    void watch();
    void setMode(Mode mode, const std::string& socketPath, const std::string& ptyPath = "");

    Brick& brick_;
    ServedBrickOptions options_;
    mutable std::mutex chipMutex_;  // held by the boot ROM's thread while it works
    Sam7Chip chip_{options_.chip};
    std::unique_ptr<Server> nxt_;
    std::unique_ptr<BootRomServer> bootRom_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Mode mode_ = Mode::Nxt;
    std::string socketPath_, ptyPath_, error_;
    bool started_ = false;  // start() is done: later sockets are told
    bool stopRequested_ = false, bootRequested_ = false, firmwareStarted_ = false;
    std::thread watcher_;
};

}  // namespace nxtsim
