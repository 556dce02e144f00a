// SPDX-License-Identifier: GPL-3.0-or-later
// The handlers keep one flag, the only state a signal handler may share with the program (and
// so the one process-wide variable here): a lock-free atomic written by the handler and read by
// the command between its steps. The handlers use SA_RESTART, so the driver's reads and writes
// go on undisturbed; the waits that must end on a signal (poll, the pauses of --watch) return
// with EINTR whatever that flag says.
#include "interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <iterator>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};  // in the order previous_ keeps them

std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void onSignal(int signal) {
    int none = 0;
    if (!firstSignal.compare_exchange_strong(none, signal)) _exit(128 + none);
}

}  // namespace

InterruptHandlers::InterruptHandlers() {
    firstSignal.store(0);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

InterruptHandlers::~InterruptHandlers() {
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
}

int interruptSignal() { return firstSignal.load(); }

bool pauseUnlessInterrupted(int durationMs) {
    timespec left{durationMs / 1000, static_cast<long>(durationMs % 1000) * 1000000L};
    // nanosleep ends with EINTR on every handled signal, SA_RESTART or not.
    while (!interrupted() && nanosleep(&left, &left) != 0 && errno == EINTR) {}
    return !interrupted();
}
