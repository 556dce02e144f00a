// SPDX-License-Identifier: GPL-3.0-or-later
// The boot ROM's socket: one thread polls the listening socket and the connection, hands what
// arrives to the ROM under the chip's lock and writes the ROM's answer back. A hung ROM keeps the
// link but answers nothing, as a brick whose loaded code never returned.
#include "boot_rom_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "sim_server.h"

namespace nxtsim {

namespace {

// Runs a BootRom behind a Unix stream socket on a thread of its own. start() sets up the eventfd,
// the folder and the socket before it launches the thread; then run() waits in poll, and serve()
// passes what one read brings through the ROM and back. Once the thread runs, the ROM and chip are
// touched only under chipMutex, while the descriptors and flags belong to the thread until stop()
// has joined it. A descriptor of -1 means closed: closeFd restores it, and poll skips it.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool sendAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // The socket is non-blocking, so a send may take only part of the bytes. MSG_NOSIGNAL
        // turns a host that has gone into an error here instead of a SIGPIPE that would end the
        // process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd out{fd, POLLOUT, 0};
            // The second starts anew with each full buffer. wakeFd is not watched here, so a
            // stop() has to wait this out too.
            if (poll(&out, 1, 1000) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

struct BootRomServer::Impl {
    Impl(Sam7Chip& c, std::mutex& m, BootRomServerOptions o)
        : chip(c), chipMutex(m), options(std::move(o)), rom(c) {}

    // Both are references, so the caller's chip and mutex must outlive the thread.
    Sam7Chip& chip;
    std::mutex& chipMutex;
    BootRomServerOptions options;
    BootRom rom;
    std::string socketPath;
    int listenFd = -1, wakeFd = -1, connectionFd = -1;
    // Each goes from false to true once: dropped limits the simulated cable pull to one, started
    // limits the callback to one call and ends accepting.
    bool dropped = false, started = false;
    std::thread thread;

    bool openSocket(std::string* error);
    void run();
    void serve();
};

bool BootRomServer::Impl::openSocket(std::string* error) {
    socketPath = options.runtimeDir + "/" + options.socketFileName;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating zero, hence >=: with Linux's 108-byte sun_path the
    // longest that fits has 107 characters.
    if (socketPath.size() >= sizeof address.sun_path) {
        *error = socketPath + ": path too long for a Unix socket";
        return false;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    struct stat info {};
    // lstat judges a symbolic link itself, so a link is refused and not followed. A leftover
    // socket has to go because bind fails on an existing path.
    if (lstat(socketPath.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            *error = socketPath + ": exists and is not a socket";
            return false;
        }
        ::unlink(socketPath.c_str());  // left by a simulator that died; ours has the same name
    }
    listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd < 0 || bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd, 4) != 0) {
        *error = socketPath + ": " + std::strerror(errno);
        closeFd(listenFd);
        return false;
    }
    return true;
}

void BootRomServer::Impl::serve() {
    uint8_t buffer[4096];
    const ssize_t n = ::read(connectionFd, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        closeFd(connectionFd);
        return;
    }
    if (n < 0) return;
    std::vector<uint8_t> answer;
    // The results are taken under the lock and acted on after it, so neither a slow send nor the
    // callback holds up other users of the chip.
    bool nowStarted = false, drop = false;
    {
        std::lock_guard lock(chipMutex);
        answer = rom.take(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
        nowStarted = rom.firmwareStarted() && !started;
        // The count is looked at only after a whole read, so it can jump past the limit: from 9 to
        // 12 with a limit of 10 still drops the link.
        if (options.dropLinkAfterPages != 0 && !dropped &&
            chip.pagesProgrammed() >= options.dropLinkAfterPages) {
            dropped = drop = true;
        }
    }
    if (drop) {
        closeFd(connectionFd);  // the cable pulled: what the ROM would still send is lost
        return;
    }
    if (!answer.empty() && !sendAll(connectionFd, answer)) closeFd(connectionFd);
    if (nowStarted) {
        // From the next pass on, run() polls -1 in place of listenFd. The callback must not call
        // stop(), which would make this thread join itself.
        started = true;
        closeFd(connectionFd);  // the boot ROM's USB device goes away as the firmware starts
        if (options.firmwareStarted) options.firmwareStarted();
    }
}

void BootRomServer::Impl::run() {
    for (;;) {
        std::vector<pollfd> fds = {
            {wakeFd, POLLIN, 0}, {started ? -1 : listenFd, POLLIN, 0}, {connectionFd, POLLIN, 0}};
        // An interrupted poll leaves every revents at 0, so the pass does nothing and the loop
        // waits again.
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
        if (fds[0].revents & POLLIN) return;
        if (fds[1].revents & POLLIN) {
            const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                // A new host takes the device over, as after a replug.
                closeFd(connectionFd);
                connectionFd = fd;
                // Without the reconnect, raw bytes still due to an S command would swallow the new
                // host's first commands.
                std::lock_guard lock(chipMutex);
                rom.reconnect();
            }
        }
        // These revents may stem from the connection just replaced. The new one is non-blocking,
        // so an empty read gives EAGAIN and serve() simply returns.
        if (connectionFd >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) serve();
    }
}

std::unique_ptr<BootRomServer> BootRomServer::start(Sam7Chip& chip, std::mutex& chipMutex,
                                                    const BootRomServerOptions& options, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    std::unique_ptr<BootRomServer> server(new BootRomServer());
    BootRomServerOptions resolved = options;
    if (resolved.runtimeDir.empty()) resolved.runtimeDir = defaultRuntimeDir();
    server->impl_ = std::make_unique<Impl>(chip, chipMutex, resolved);
    Impl& impl = *server->impl_;
    impl.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl.wakeFd < 0) {
        *error = std::string("eventfd: ") + std::strerror(errno);
        return nullptr;
    }
    if (!prepareRuntimeDir(resolved.runtimeDir, error) || !impl.openSocket(error)) return nullptr;
    // Started last, when all it uses exists. Impl lives on the heap, so the captured reference
    // stays valid when the returned pointer is moved.
    impl.thread = std::thread([&impl] { impl.run(); });
    return server;
}

BootRomServer::~BootRomServer() { stop(); }

// Can be called again: the thread is then no longer joinable and the descriptors are -1. That also
// suits a server that start() gave up halfway.
void BootRomServer::stop() {
    if (!impl_) return;
    if (impl_->thread.joinable()) {
        const uint64_t one = 1;
        // Nobody reads the counter back, so wakeFd stays readable and the wake-up is not lost
        // while the thread is busy in serve().
        [[maybe_unused]] ssize_t n = ::write(impl_->wakeFd, &one, sizeof one);
        impl_->thread.join();
    }
    closeFd(impl_->connectionFd);
    // Without a listening socket the path may be someone else's file, such as the one openSocket()
    // refused, and must stay.
    if (impl_->listenFd >= 0) ::unlink(impl_->socketPath.c_str());
    closeFd(impl_->listenFd);
    closeFd(impl_->wakeFd);
}

const std::string& BootRomServer::socketPath() const { return impl_->socketPath; }

}  // namespace nxtsim
