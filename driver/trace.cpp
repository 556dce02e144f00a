// SPDX-License-Identifier: GPL-3.0-or-later
// The wire trace. Its sink is set from NXT_TRACE when the driver starts and dropped when it
// closes; between the two it only receives lines. A lock keeps the lines of threads working
// different bricks whole. Tracing off costs one atomic load per exchange.
#include "trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "nxt_driver.h"

namespace nxtdriver {
namespace {

constexpr const char* kTraceEnv = "NXT_TRACE";

struct TraceSink {
    std::mutex mutex;
    std::atomic<bool> enabled{false};
    FILE* out = nullptr;  // stderr or a file of our own
    bool ownsFile = false;
    std::chrono::steady_clock::time_point startedAt;
};

TraceSink& sink() {
    static TraceSink theSink;
    return theSink;
}

void closeLocked(TraceSink& s) {
    s.enabled.store(false);
    if (s.ownsFile && s.out) std::fclose(s.out);
    s.out = nullptr;
    s.ownsFile = false;
}

void appendHex(std::string& line, std::span<const uint8_t> bytes) {
    char piece[4];
    for (uint8_t byte : bytes) {
        std::snprintf(piece, sizeof piece, " %02X", byte);
        line += piece;
    }
}

// Writes one line, prefixed with the milliseconds since the trace started.
void writeLine(const std::string& text) {
    TraceSink& s = sink();
    std::lock_guard lock(s.mutex);
    if (!s.out) return;
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - s.startedAt)
            .count();
    std::fprintf(s.out, "nxt-trace %8lld ms %s\n", static_cast<long long>(elapsedMs), text.c_str());
    std::fflush(s.out);
}

}  // namespace

void startTrace() {
    TraceSink& s = sink();
    std::lock_guard lock(s.mutex);
    closeLocked(s);
    const char* setting = std::getenv(kTraceEnv);
    if (!setting || !*setting || std::strcmp(setting, "0") == 0) return;
    if (std::strcmp(setting, "1") == 0) {
        s.out = stderr;
    } else {
        // O_NONBLOCK: a FIFO put in the file's place must not hang the program at open.
        const int fd =
            open(setting, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd < 0) {
            std::fprintf(stderr, "nxt-trace: cannot open %s: %s\n", setting, std::strerror(errno));
            return;
        }
        // The trace holds the user's file names and contents: it goes only into a file of the
        // user's own that nobody else may write (or have put there for the user to fill).
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid() ||
            (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            close(fd);
            std::fprintf(stderr,
                         "nxt-trace: %s is not a regular file of this user that only this user may write; "
                         "no trace is written\n",
                         setting);
            return;
        }
        fcntl(fd, F_SETFL, O_APPEND);  // blocking again: a regular file never waits anyway
        s.out = fdopen(fd, "a");
        if (!s.out) {
            close(fd);
            return;
        }
        s.ownsFile = true;
    }
    s.startedAt = std::chrono::steady_clock::now();
    s.enabled.store(true);
}

void stopTrace() {
    TraceSink& s = sink();
    std::lock_guard lock(s.mutex);
    closeLocked(s);
}

void traceExchange(const std::string& connectionKey, std::span<const uint8_t> telegram,
                   const std::vector<uint8_t>* reply, int32_t status) {
    if (!sink().enabled.load()) return;
    std::string line = connectionKey + " >";
    appendHex(line, telegram);
    if (reply && !reply->empty()) {
        line += " <";
        appendHex(line, *reply);
    }
    line += std::string(" = ") + nxtStatusName(status);
    // The brick's own verdict, the third byte of a reply; the exchange itself went well.
    if (reply && reply->size() >= 3 && (*reply)[2] != 0) {
        line += std::string(", brick ") + nxtStatusName(NXT_ERR_BRICK_STATUS_BASE - (*reply)[2]);
    }
    writeLine(line);
}

void traceSystemError(int err, int32_t status) {
    if (!sink().enabled.load()) return;
    writeLine("errno " + std::to_string(err) + " (" + std::strerror(err) + ") = " + nxtStatusName(status));
}

void traceLibusbError(int libusbError, int32_t status) {
    if (!sink().enabled.load()) return;
    writeLine("libusb error " + std::to_string(libusbError) + " = " + nxtStatusName(status));
}

}  // namespace nxtdriver
