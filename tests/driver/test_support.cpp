// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted transport.
#include "test_support.h"

namespace drivertest {

ScriptedTransport::~ScriptedTransport() {
    std::lock_guard lock(log_->mutex);
    // Lets a test that still holds the log see that the transport is gone.
    log_->destroyed = true;
}

int32_t ScriptedTransport::send(std::span<const uint8_t> telegram) {
    std::lock_guard lock(log_->mutex);
    log_->sent.emplace_back(telegram.begin(), telegram.end());
    // A reply that was never received is dropped here, so receive() can only answer the latest
    // telegram.
    pending_.reset();
    if (log_->steps.empty()) return NXT_OK;
    pending_ = std::move(log_->steps.front());
    log_->steps.pop_front();
    return pending_->sendStatus;
}

int32_t ScriptedTransport::receive(std::vector<uint8_t>& reply) {
    if (!pending_) return NXT_ERR_TIMEOUT;
    reply = pending_->reply;
    const int32_t status = pending_->receiveStatus;
    // A step answers once: a second receive() with no send() between times out.
    pending_.reset();
    return status;
}

}  // namespace drivertest
