// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick's link: one thread polls the listening socket, the pseudo-terminal and
// every open connection, reassembles frames, lets the brick answer and sends each reply once the
// link's timing model says it is due (a long reply a buffer at a time, as it goes out; replies wait in a per-connection queue, so one slow answer
// never holds up another connection); while the brick's input buffers are full, a connection is
// not read, and its sender waits. Faults are played here, counted in telegrams over all
// connections, and so is Bluetooth's extended mode (extended_mode.h).
#include "sim_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "extended_mode.h"
#include "frame_decoder.h"
#include "link_timing.h"
#include "system_opcodes.h"

namespace nxtsim {

namespace {

using Clock = std::chrono::steady_clock;
// The names of docs/sim-socket-contract.md, the same in the driver.
constexpr uint8_t kPairingFrameTag = 0xFE, kPairingFrameKind = 'P';
constexpr uint8_t kPairingAccepted = 0, kPairingRefused = 1;
constexpr size_t kUsbPacketBytes = 64;
// The Bluetooth chip's buffers: a long reply goes out a buffer at a time.
constexpr size_t kLinePieceBytes = 128;

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool setNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

struct PendingReply {
    Clock::time_point due;
    std::vector<uint8_t> frame;
};

struct Connection {
    int fd = -1;
    bool isPty = false;
    FrameDecoder decoder;
    std::deque<PendingReply> pending;
    std::vector<uint8_t> outgoing;
    bool closing = false;
    // The link stopped carrying (stallLinkAfter): nothing more is taken from it or sent on it
    // until the PC closes it.
    bool stalled = false;
};

}  // namespace

struct Server::Impl {
    explicit Impl(Brick& b) : brick(b), timing(b.config()) {}

    Brick& brick;
    std::function<void()> afterTelegram;
    LinkTiming timing;
    uint64_t writtenDataBytes = 0;  // WRITE data received, for the drop-after-bytes fault
    // The brick's telegram number (counted from 1) whose connection is cut; 0: none armed.
    std::atomic<uint32_t> cutAtTelegram{0};
    // The same for the connection that stops carrying (stallLinkAfter).
    std::atomic<uint32_t> stallAtTelegram{0};
    std::string socketPath, ptyPath;
    int listenFd = -1, ptyKeepSlaveFd = -1, wakeFd = -1;
    bool socketFileOwned = false;
    bool held = false;
    std::vector<Connection> connections;
    std::thread thread;

    std::mutex mutex;
    std::condition_variable changed;
    bool stopRequested = false, unplugRequested = false, unplugged = false, running = false;
    bool unplugWhenAnswered = false;

    bool openSocket(const std::string& dir, std::string* error);
    bool createMark(Mark mark);
    bool openPty(std::string* error);
    void run();
    void wake() {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
    }
    void unplugNow();
    void removeSocketFile();
    void acceptConnections();
    void readFrom(Connection& connection);
    void takeFrames(Connection& connection);
    bool inputHeld() const { return timing.inputHeldUntil() > Clock::now(); }
    void handleFrame(Connection& connection, std::vector<uint8_t> frame, Clock::time_point receivedAt);
    void answer(Connection& connection, std::span<const uint8_t> telegram, Clock::time_point receivedAt);
    void queueReply(Connection& connection, std::span<const uint8_t> body, Clock::time_point due);
    void queueOnTheLine(Connection& connection, std::vector<uint8_t> frame, const LinkTiming::Outcome& timed);
    bool extendedMode() const {
        return brick.config().attachment != Attachment::Usb && brick.config().bluetoothReadCapBytes == 0;
    }
    void flush(Connection& connection, Clock::time_point now);
};

bool Server::Impl::openSocket(const std::string& dir, std::string* error) {
    socketPath = dir + "/" + socketFileName(brick.config());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) {
        *error = socketPath + ": path too long for a Unix socket";
        return false;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    struct stat info {};
    if (lstat(socketPath.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            *error = socketPath + ": exists and is not a socket";
            return false;
        }
        // A socket nobody answers on is left over from a simulator that died; a live one is not ours.
        int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool live =
            probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        closeFd(probe);
        if (live) {
            *error = socketPath + ": another simulated brick serves here";
            return false;
        }
        ::unlink(socketPath.c_str());
    }
    listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd < 0) {
        *error = errnoText("socket");
        return false;
    }
    if (bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd, 16) != 0) {
        *error = errnoText(socketPath);
        closeFd(listenFd);
        return false;
    }
    socketFileOwned = true;
    // Marks left by a simulator that died under this name are not ours to keep.
    ::unlink(markPath(socketPath, Mark::Paired).c_str());
    ::unlink(markPath(socketPath, Mark::Held).c_str());
    if (held && !createMark(Mark::Held)) {
        *error = errnoText(markPath(socketPath, Mark::Held));
        removeSocketFile();
        closeFd(listenFd);
        return false;
    }
    return true;
}

bool Server::Impl::createMark(Mark mark) {
    int fd = ::open(markPath(socketPath, mark).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    closeFd(fd);
    return true;
}

bool Server::Impl::openPty(std::string* error) {
    Connection pty;
    pty.isPty = true;
    pty.fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (pty.fd < 0 || grantpt(pty.fd) != 0 || unlockpt(pty.fd) != 0 ||
        ptsname_r(pty.fd, name, sizeof name) != 0 || !setNonBlocking(pty.fd)) {
        *error = errnoText("pseudo-terminal");
        closeFd(pty.fd);
        return false;
    }
    ptyPath = name;
    // Holding the slave open keeps the terminal alive between the driver's sessions, and its
    // settings (raw: no echo, no line editing, no CR/LF translation) stay as set here.
    ptyKeepSlaveFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (ptyKeepSlaveFd < 0 || tcgetattr(ptyKeepSlaveFd, &raw) != 0) {
        *error = errnoText(ptyPath);
        closeFd(pty.fd);
        closeFd(ptyKeepSlaveFd);
        return false;
    }
    cfmakeraw(&raw);
    tcsetattr(ptyKeepSlaveFd, TCSANOW, &raw);
    connections.push_back(std::move(pty));
    return true;
}

void Server::Impl::removeSocketFile() {
    if (socketFileOwned) {
        ::unlink(markPath(socketPath, Mark::Paired).c_str());
        ::unlink(markPath(socketPath, Mark::Held).c_str());
        ::unlink(socketPath.c_str());
    }
    socketFileOwned = false;
}

// As a brick pulled off its cable: every link goes, and no new one can be made.
void Server::Impl::unplugNow() {
    // No new link first, so whoever sees a connection close can no longer make another one.
    closeFd(listenFd);
    removeSocketFile();
    // The entries stay until the end of the poll round: a caller up the stack may hold one.
    for (Connection& connection : connections) {
        closeFd(connection.fd);
        connection.closing = true;
    }
    closeFd(ptyKeepSlaveFd);
    std::lock_guard lock(mutex);
    unplugged = true;
    changed.notify_all();
}

void Server::Impl::acceptConnections() {
    for (;;) {
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        Connection connection;
        connection.fd = fd;
        connections.push_back(std::move(connection));
    }
}

void Server::Impl::queueReply(Connection& connection, std::span<const uint8_t> body, Clock::time_point due) {
    connection.pending.push_back({due, lengthPrefixed(body)});
}

// A reply that takes the line a while (a long reply over Bluetooth) reaches the PC as it goes
// out, one 128-byte buffer after the other, not all at once when its last byte is sent.
void Server::Impl::queueOnTheLine(Connection& connection, std::vector<uint8_t> frame,
                                  const LinkTiming::Outcome& timed) {
    const auto lineTime = timed.replyDue - timed.replyFrom;
    if (frame.size() <= kLinePieceBytes || lineTime <= Clock::duration::zero()) {
        connection.pending.push_back({timed.replyDue, std::move(frame)});
        return;
    }
    const auto total = static_cast<int64_t>(frame.size());
    for (int64_t from = 0; from < total; from += kLinePieceBytes) {
        const int64_t to = std::min<int64_t>(total, from + kLinePieceBytes);
        connection.pending.push_back({timed.replyFrom + lineTime * to / total,
                                      std::vector<uint8_t>(frame.begin() + from, frame.begin() + to)});
    }
}

void Server::Impl::answer(Connection& connection, std::span<const uint8_t> telegram,
                          Clock::time_point receivedAt) {
    const BrickConfig& config = brick.config();
    const uint32_t number = brick.telegramCount() + 1;
    if (config.dropLinkAfterTelegrams != 0 && number > config.dropLinkAfterTelegrams) {
        brick.countUnansweredTelegram();
        unplugNow();
        return;
    }
    if (uint32_t cutAt = number; cutAtTelegram.compare_exchange_strong(cutAt, 0)) {
        brick.countUnansweredTelegram();
        // This link alone goes, as a cable pulled or a radio link lost; the brick keeps its
        // state and takes the next connection. A pseudo-terminal stays: its telegram is lost.
        if (!connection.isPty) {
            closeFd(connection.fd);
            connection.closing = true;
        }
        return;
    }
    if (uint32_t stallAt = number; !connection.isPty && stallAtTelegram.compare_exchange_strong(stallAt, 0)) {
        brick.countUnansweredTelegram();
        connection.stalled = true;
        connection.pending.clear();
        connection.outgoing.clear();
        return;
    }
    if (config.stopAnsweringAfterTelegrams != 0 && number > config.stopAnsweringAfterTelegrams) {
        brick.countUnansweredTelegram();
        return;
    }
    if (isSystemCommand(telegram, kWrite) && telegram.size() > kWriteHeadBytes) {
        writtenDataBytes += telegram.size() - kWriteHeadBytes;
        if (config.dropLinkAfterWrittenBytes != 0 && writtenDataBytes > config.dropLinkAfterWrittenBytes) {
            brick.countUnansweredTelegram();
            unplugNow();
            return;
        }
    }
    if (extendedMode() && extended::garblesWrite(telegram)) {
        brick.countUnansweredTelegram();
        timing.telegram(receivedAt, telegram.first(extended::kReceiveBufferBytes), 0);
        brick.loseWrittenFile(telegram[2]);
        answer(connection, telegram.subspan(extended::kReceiveBufferBytes), receivedAt);
        return;
    }
    const std::optional<std::vector<uint8_t>> reply = brick.handleTelegram(telegram);
    if (afterTelegram) afterTelegram();
    std::vector<uint8_t> frame;
    if (reply) frame = extendedMode() ? extended::replyFrame(telegram, *reply) : lengthPrefixed(*reply);
    const LinkTiming::Outcome timed = timing.telegram(receivedAt, telegram, frame.size());
    if (reply && !timed.replyLost) queueOnTheLine(connection, std::move(frame), timed);
}

void Server::Impl::handleFrame(Connection& connection, std::vector<uint8_t> frame,
                               Clock::time_point receivedAt) {
    const bool bluetooth = brick.config().attachment == Attachment::Bluetooth;
    if (frame.empty()) return;
    if (bluetooth && frame.size() >= 2 && frame[0] == kPairingFrameTag && frame[1] == kPairingFrameKind) {
        const std::string passkey(frame.begin() + 2, frame.end());
        const std::optional<bool> accepted = brick.pair(passkey);
        if (!accepted) return;  // a brick running a program leaves the request unanswered
        // The PC's side of a pairing outlives the connection it was made on.
        if (*accepted && socketFileOwned) createMark(Mark::Paired);
        const uint8_t result[] = {kPairingFrameTag, kPairingFrameKind,
                                  *accepted ? kPairingAccepted : kPairingRefused};
        queueReply(connection, result,
                   receivedAt + std::chrono::milliseconds(brick.config().pairingDelayMilliseconds));
        return;
    }
    if (bluetooth && !brick.paired()) {
        connection.closing = true;  // an unpaired device never gets an answer
        return;
    }
    // USB moves 64-byte packets, and the brick parses each packet as a telegram of its own.
    const size_t packetBytes = brick.config().attachment == Attachment::Usb ? kUsbPacketBytes : frame.size();
    for (size_t at = 0; at < frame.size() && connection.fd >= 0 && !connection.stalled; at += packetBytes)
        answer(connection, std::span(frame).subspan(at, std::min(packetBytes, frame.size() - at)),
               receivedAt);
}

// The brick takes frames only as fast as its link timing lets it; what it has not taken yet stays
// in the decoder, and what has not been read stays in the socket, where the sender has to wait.
void Server::Impl::takeFrames(Connection& connection) {
    while (!connection.closing && !connection.stalled && connection.fd >= 0 && !inputHeld()) {
        auto frame = connection.decoder.next();
        if (!frame) break;
        handleFrame(connection, std::move(*frame), Clock::now());
        if (unplugged) return;
    }
}

void Server::Impl::readFrom(Connection& connection) {
    uint8_t buffer[4096];
    for (;;) {
        if (inputHeld()) return;
        const ssize_t n = ::read(connection.fd, buffer, sizeof buffer);
        if (n > 0) {
            connection.decoder.append(std::span(buffer, static_cast<size_t>(n)));
            takeFrames(connection);
            if (connection.closing || unplugged) return;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        connection.closing = true;  // end of stream, or a broken link
        return;
    }
}

void Server::Impl::flush(Connection& connection, Clock::time_point now) {
    while (!connection.pending.empty() && connection.pending.front().due <= now) {
        auto& frame = connection.pending.front().frame;
        connection.outgoing.insert(connection.outgoing.end(), frame.begin(), frame.end());
        connection.pending.pop_front();
    }
    while (!connection.outgoing.empty()) {
        const ssize_t n =
            connection.isPty
                ? ::write(connection.fd, connection.outgoing.data(), connection.outgoing.size())
                : ::send(connection.fd, connection.outgoing.data(), connection.outgoing.size(), MSG_NOSIGNAL);
        if (n > 0) {
            connection.outgoing.erase(connection.outgoing.begin(), connection.outgoing.begin() + n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        connection.closing = true;
        return;
    }
}

void Server::Impl::run() {
    // Replies are timed to the microsecond; the default 50 us timer slack would blur that.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    std::vector<pollfd> fds;
    for (;;) {
        {
            std::unique_lock lock(mutex);
            if (stopRequested) break;
            if (unplugRequested) {
                unplugRequested = false;
                lock.unlock();
                unplugNow();
            } else if (unplugWhenAnswered && !unplugged &&
                       std::all_of(connections.begin(), connections.end(), [](const Connection& c) {
                           return c.closing || (c.pending.empty() && c.outgoing.empty());
                       })) {
                lock.unlock();
                unplugNow();
            }
        }
        const auto now = Clock::now();
        std::optional<Clock::time_point> nextDue;
        fds.clear();
        fds.push_back({wakeFd, POLLIN, 0});
        if (listenFd >= 0) fds.push_back({listenFd, POLLIN, 0});
        // A brick whose receive buffers are full takes no input; the sender's writes wait.
        const Clock::time_point heldUntil = timing.inputHeldUntil();
        const bool held = heldUntil > now;
        if (held) nextDue = heldUntil;
        for (Connection& connection : connections) {
            if (!connection.pending.empty() && (!nextDue || connection.pending.front().due < *nextDue))
                nextDue = connection.pending.front().due;
            const short events =
                static_cast<short>((held ? 0 : POLLIN) | (connection.outgoing.empty() ? 0 : POLLOUT));
            // Left out while held with nothing to send: a hang-up would wake the poll at once. A
            // stalled link is polled for nothing but its hang-up, which ends it.
            if (connection.stalled)
                fds.push_back({connection.fd, 0, 0});
            else
                fds.push_back({events == 0 ? -1 : connection.fd, events, 0});
        }
        timespec timeout{};
        timespec* timeoutPtr = nullptr;
        if (nextDue) {
            const auto wait = std::max(Clock::duration::zero(), *nextDue - now);
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
            timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
            timeout.tv_nsec = static_cast<long>(ns % 1000000000);
            timeoutPtr = &timeout;
        }
        if (ppoll(fds.data(), fds.size(), timeoutPtr, nullptr) < 0 && errno != EINTR) break;

        size_t index = 0;
        if (fds[index++].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] ssize_t n = ::read(wakeFd, &count, sizeof count);
            continue;  // the requests are looked at on top of the loop
        }
        if (listenFd >= 0 && (fds[index++].revents & POLLIN)) acceptConnections();
        // Connections accepted just now were not polled; they are read on the next round.
        const size_t polledConnections = fds.size() - index;
        for (size_t i = 0; i < polledConnections && i < connections.size() && !unplugged; ++i) {
            const short revents = fds[index + i].revents;
            if (connections[i].stalled) {
                if (revents & (POLLHUP | POLLERR)) connections[i].closing = true;
                continue;
            }
            if (revents & (POLLIN | POLLHUP | POLLERR)) readFrom(connections[i]);
        }
        // Frames read earlier and not yet taken, now that the brick may take them.
        for (Connection& connection : connections)
            if (!unplugged && !connection.closing && connection.decoder.pendingBytes() > 0)
                takeFrames(connection);
        const auto afterRead = Clock::now();
        for (Connection& connection : connections)
            if (!connection.closing && !connection.stalled) flush(connection, afterRead);
        std::erase_if(connections, [](Connection& connection) {
            if (!connection.closing) return false;
            closeFd(connection.fd);
            return true;
        });
    }
    std::lock_guard lock(mutex);
    running = false;
    changed.notify_all();
}

std::unique_ptr<Server> Server::start(Brick& brick, const ServerOptions& options, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    const std::string dir = options.runtimeDir.empty() ? defaultRuntimeDir() : options.runtimeDir;
    std::unique_ptr<Server> server(new Server());
    server->impl_ = std::make_unique<Impl>(brick);
    Impl& impl = *server->impl_;
    impl.afterTelegram = options.afterTelegram;
    if (options.cutAfterTelegrams != 0) impl.cutAtTelegram = options.cutAfterTelegrams + 1;
    if (options.stallAfterTelegrams != 0) impl.stallAtTelegram = options.stallAfterTelegrams + 1;
    impl.held = options.held;
    impl.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl.wakeFd < 0) {
        *error = errnoText("eventfd");
        return nullptr;
    }
    if (options.socket && (!prepareRuntimeDir(dir, error) || !impl.openSocket(dir, error))) return nullptr;
    if (options.pty && !impl.openPty(error)) return nullptr;
    impl.running = true;
    impl.thread = std::thread([&impl] { impl.run(); });
    return server;
}

Server::~Server() { stop(); }

void Server::stop() {
    if (!impl_) return;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopRequested = true;
    }
    if (impl_->wakeFd >= 0) impl_->wake();
    if (impl_->thread.joinable()) impl_->thread.join();
    for (Connection& connection : impl_->connections) closeFd(connection.fd);
    impl_->connections.clear();
    closeFd(impl_->ptyKeepSlaveFd);
    closeFd(impl_->listenFd);
    closeFd(impl_->wakeFd);
    impl_->removeSocketFile();
}

void Server::unplug() {
    if (!impl_) return;
    std::unique_lock lock(impl_->mutex);
    if (!impl_->running || impl_->unplugged) return;
    impl_->unplugRequested = true;
    impl_->wake();
    impl_->changed.wait(lock, [this] { return impl_->unplugged || !impl_->running; });
}

void Server::cutLinkAfter(uint32_t telegrams) {
    impl_->cutAtTelegram = impl_->brick.telegramCount() + telegrams + 1;
}

void Server::stallLinkAfter(uint32_t telegrams) {
    impl_->stallAtTelegram = impl_->brick.telegramCount() + telegrams + 1;
}

void Server::unplugAfterReplies() {
    if (!impl_) return;
    std::unique_lock lock(impl_->mutex);
    if (!impl_->running || impl_->unplugged) return;
    impl_->unplugWhenAnswered = true;
    impl_->wake();
    impl_->changed.wait(lock, [this] { return impl_->unplugged || !impl_->running; });
}

const std::string& Server::socketPath() const { return impl_->socketPath; }
const std::string& Server::ptyPath() const { return impl_->ptyPath; }

}  // namespace nxtsim
