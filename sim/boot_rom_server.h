// SPDX-License-Identifier: GPL-3.0-or-later
// Serves a brick's boot ROM while it is in firmware-update mode: on the Unix socket
// samba-<address>.sock of the runtime folder, as the USB serial link of the real device, with no
// framing: the PC's bytes go to the ROM as they come and its answers go back as it gives them.
// One connection is served at a time, as a USB device has one host; a new one finds the ROM in
// terminal mode again, as after a replug.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "boot_rom.h"
#include "sam7_chip.h"

namespace nxtsim {

struct BootRomServerOptions {
    std::string runtimeDir;
    std::string socketFileName;
    // The link drops (every connection closes) once this many pages have been programmed, once
    // per server; 0 never.
    uint32_t dropLinkAfterPages = 0;
    // Called on the server's thread once the ROM has started a runnable firmware.
    std::function<void()> firmwareStarted;
};

class BootRomServer {
public:
    // The chip and its lock stay with the caller; the server holds the lock while the ROM works.
    static std::unique_ptr<BootRomServer> start(Sam7Chip& chip, std::mutex& chipMutex,
                                                const BootRomServerOptions& options, std::string* error);
    ~BootRomServer();  // stop()
    // Closes every connection and the socket, removes the socket file, joins the thread.
    void stop();
    const std::string& socketPath() const;

    BootRomServer(const BootRomServer&) = delete;
    BootRomServer& operator=(const BootRomServer&) = delete;

private:
    BootRomServer() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace nxtsim
