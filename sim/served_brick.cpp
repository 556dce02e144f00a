// SPDX-License-Identifier: GPL-3.0-or-later
// The served brick's mode changes run on a watcher thread of its own: a server cannot stop itself
// from its own thread, so the servers only report (BOOT answered, firmware started) and the
// watcher closes one and opens the other.
#include "served_brick.h"

namespace nxtsim {

// Opens the one server that fits the brick's present mode, then starts the watcher. When opening
// fails the result is null and `error` holds the reason; no watcher runs yet, so the destructor
// has no thread to join.
std::unique_ptr<ServedBrick> ServedBrick::start(Brick& brick, const ServedBrickOptions& options,
                                                std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    std::unique_ptr<ServedBrick> served(new ServedBrick(brick, options));
    if (options.ticking) brick.enterBootRom();
    if (!(brick.inBootRom() ? served->openBootRom(error) : served->openNxt(error))) return nullptr;
    {
        // Set only after the first server is open, so `setMode` does not call `socketOpened` for
        // that first socket, only for those opened by later mode changes.
        std::lock_guard lock(served->mutex_);
        served->started_ = true;
    }
    served->watcher_ = std::thread([raw = served.get()] { raw->watch(); });
    return served;
}

ServedBrick::~ServedBrick() { stop(); }

// The watcher is joined before the servers are touched, because it replaces `nxt_` and `bootRom_`
// without holding `mutex_`.
void ServedBrick::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    changed_.notify_all();
    if (watcher_.joinable()) watcher_.join();
    if (nxt_) nxt_->stop();
    if (bootRom_) bootRom_->stop();
}

// Call without `mutex_` held, since it is locked here. `socketOpened` runs after the unlock, so it
// may call getters such as `socketPath()`; an empty path, as in Starting, is not reported.
void ServedBrick::setMode(Mode mode, const std::string& socketPath, const std::string& ptyPath) {
    bool tell = false;
    {
        std::lock_guard lock(mutex_);
        mode_ = mode;
        socketPath_ = socketPath;
        ptyPath_ = ptyPath;
        tell = started_ && !socketPath.empty();
    }
    changed_.notify_all();
    if (tell && options_.socketOpened) options_.socketOpened(socketPath, ptyPath);
}

bool ServedBrick::openNxt(std::string* error) {
    ServerOptions server = options_.server;
    server.afterTelegram = [this, user = options_.server.afterTelegram] {
        if (user) user();
        if (!brick_.inBootRom()) return;
        {
            std::lock_guard lock(mutex_);
            bootRequested_ = true;
        }
        changed_.notify_all();
    };
    nxt_ = Server::start(brick_, server, error);
    if (!nxt_) return false;
    setMode(Mode::Nxt, nxt_->socketPath(), nxt_->ptyPath());
    return true;
}

bool ServedBrick::openBootRom(std::string* error) {
    BootRomServerOptions rom;
    rom.runtimeDir = options_.server.runtimeDir;
    rom.socketFileName = bootRomSocketFileName(brick_.config());
    rom.dropLinkAfterPages = options_.dropBootLinkAfterPages;
    rom.firmwareStarted = [this] {
        {
            std::lock_guard lock(mutex_);
            firmwareStarted_ = true;
        }
        changed_.notify_all();
    };
    bootRom_ = BootRomServer::start(chip_, chipMutex_, rom, error);
    if (!bootRom_) return false;
    setMode(Mode::BootRom, bootRom_->socketPath());
    return true;
}

void ServedBrick::watch() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The reports are kept as flags, so one made before this wait begins is not lost, and the
        // wake-ups `setMode` causes on the same condition change nothing here.
        changed_.wait(lock, [this] { return stopRequested_ || bootRequested_ || firmwareStarted_; });
        if (stopRequested_) return;
        std::string error;
        if (bootRequested_) {
            bootRequested_ = false;
            // `setMode` and the server's hook both lock `mutex_`, so it must be free while one
            // server is closed and the next opened.
            lock.unlock();
            nxt_->unplugAfterReplies();
            nxt_->stop();
            nxt_.reset();
            {
                std::lock_guard chipLock(chipMutex_);
                chip_.eraseFlash();
            }
            setMode(Mode::Starting, "");
            const bool opened = openBootRom(&error);
            lock.lock();
            // The watcher lives on after a failure and waits for `stop()`; the notify lets
            // `waitForMode` see Failed.
            if (!opened) mode_ = Mode::Failed, error_ = error;
            changed_.notify_all();
            continue;
        }
        firmwareStarted_ = false;
        lock.unlock();
        bootRom_->stop();
        bootRom_.reset();
        setMode(Mode::Starting, "");
        lock.lock();
        // True only when a stop was requested, which cuts the start-up delay short; a full delay
        // of `firmwareStartMs` gives false and the firmware starts.
        if (changed_.wait_for(lock, std::chrono::milliseconds(options_.firmwareStartMs),
                              [this] { return stopRequested_; }))
            return;
        lock.unlock();
        brick_.startNewFirmware();
        const bool opened = openNxt(&error);
        lock.lock();
        if (!opened) mode_ = Mode::Failed, error_ = error;
        changed_.notify_all();
    }
}

ServedBrick::Mode ServedBrick::mode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}

// Sees only the mode at the moment it wakes, so a brief one such as Starting can pass unnoticed.
bool ServedBrick::waitForMode(Mode wanted, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return mode_ == wanted; });
}

std::string ServedBrick::socketPath() const {
    std::lock_guard lock(mutex_);
    return socketPath_;
}

std::string ServedBrick::ptyPath() const {
    std::lock_guard lock(mutex_);
    return ptyPath_;
}

// Copied under the lock, as the chip hands out a view of memory that page writes change.
std::vector<uint8_t> ServedBrick::flash() const {
    std::lock_guard lock(chipMutex_);
    return std::vector<uint8_t>(chip_.flash().begin(), chip_.flash().end());
}

// Counts over all boot ROM sessions, since `eraseFlash` does not reset it.
uint32_t ServedBrick::pagesProgrammed() const {
    std::lock_guard lock(chipMutex_);
    return chip_.pagesProgrammed();
}

std::string ServedBrick::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

}  // namespace nxtsim
