// SPDX-License-Identifier: GPL-3.0-or-later
// The socketpair brick of socketpair_brick.h.
#include "socketpair_brick.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace bluetooth_test {

SocketpairBrick::SocketpairBrick(nxtsim::Brick& brick, LinkBehaviour behaviour)
    : brick_(brick), behaviour_(behaviour) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    if (pipe2(stopPipe_, O_CLOEXEC) != 0) {
        close(ends[0]);
        close(ends[1]);
        return;
    }
    brickEnd_ = ends[0];
    driverEnd_ = ends[1];
    if (behaviour_ == LinkBehaviour::HangUpAtOnce) {
        // Closed before the driver holds its end: its first write meets a closed peer.
        close(brickEnd_);
        brickEnd_ = -1;
        return;
    }
    thread_ = std::thread([this] { serve(); });
}

SocketpairBrick::~SocketpairBrick() {
    if (thread_.joinable()) {
        const char stop = 's';
        (void)!write(stopPipe_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : {brickEnd_, driverEnd_, stopPipe_[0], stopPipe_[1]})
        if (fd >= 0) close(fd);
}

int SocketpairBrick::takeDriverEnd() {
    const int fd = driverEnd_;
    driverEnd_ = -1;
    return fd;
}

// Reads count bytes unless the peer closes or the destructor asks us to stop.
bool SocketpairBrick::readFully(uint8_t* data, size_t count) {
    size_t done = 0;
    while (done < count) {
        pollfd entries[2] = {{brickEnd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(entries, 2, -1) < 0) return false;
        if (entries[1].revents) return false;
        const ssize_t got = read(brickEnd_, data + done, count - done);
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool SocketpairBrick::writeFully(const uint8_t* data, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t written = send(brickEnd_, data + done, count - done, MSG_NOSIGNAL);
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

void SocketpairBrick::serve() {
    auto hangUp = [this] {
        close(brickEnd_);
        brickEnd_ = -1;
    };
    for (;;) {
        uint8_t prefix[2];
        if (behaviour_ == LinkBehaviour::ResetWithUnread) {
            // Closing with bytes left in our receive queue resets the connection.
            if (!readFully(prefix, 1)) return;
            return hangUp();
        }
        if (!readFully(prefix, 2)) return;
        std::vector<uint8_t> telegram(prefix[0] | (prefix[1] << 8));
        if (!readFully(telegram.data(), telegram.size())) return;
        const auto reply = brick_.handleTelegram(telegram);
        if (!reply || behaviour_ == LinkBehaviour::Silent) continue;
        std::vector<uint8_t> frame = {static_cast<uint8_t>(reply->size()),
                                      static_cast<uint8_t>(reply->size() >> 8)};
        frame.insert(frame.end(), reply->begin(), reply->end());
        // Counted before the write, so that whoever has read the reply also sees the count.
        ++framesAnswered_;
        if (behaviour_ == LinkBehaviour::SplitReplies) {
            // Length bytes apart, then the telegram in two: the radio delivers frames in pieces.
            const size_t cuts[] = {0, 1, 3, frame.size()};
            for (size_t i = 0; i + 1 < std::size(cuts); ++i) {
                if (!writeFully(frame.data() + cuts[i], cuts[i + 1] - cuts[i])) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        } else if (!writeFully(frame.data(), frame.size())) {
            return;
        }
        if (behaviour_ == LinkBehaviour::HangUpAfterFirst) return hangUp();
    }
}

}  // namespace bluetooth_test
