// SPDX-License-Identifier: GPL-3.0-or-later
// A brick connection: one transport and the lock that keeps each exchange (a telegram and its
// reply) whole when several threads work the same brick. A transport fault, or a reply whose type
// byte or opcode does not answer the telegram sent, loses the connection for good: its transport
// is dropped at once (releasing the device) and every later exchange fails with NXT_ERR_LINK_LOST.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "open_handles.h"
#include "transport.h"

namespace nxtdriver {

class BrickConnection {
public:
    // openHandles: what the connections to this device have taken and not given back; shared
    // with the next connection to it.
    BrickConnection(std::unique_ptr<Transport> transport, std::string key,
                    std::shared_ptr<OpenBrickHandles> openHandles = std::make_shared<OpenBrickHandles>());

    // Sends the telegram and, when reply is not null, waits for the reply telegram. Blocks for at
    // most the transport's timeouts (plus the time another thread's exchange holds the lock).
    int32_t exchange(std::span<const uint8_t> telegram, std::vector<uint8_t>* reply);
    // Sends the telegram and waits for one long reply of up to maxReplyBytes, holding the lock
    // until the whole reply is in: a telegram sent while a long reply is going out would lose
    // its own reply. When the reply goes wrong but the link stays in step (*inStep), the
    // connection is kept, so that the caller may ask again in ordinary replies. `arrived` (when
    // set) is told, as the reply comes in, how many of its bytes have arrived; it runs under the
    // connection's lock and must not call the driver.
    int32_t exchangeLong(std::span<const uint8_t> telegram, std::vector<uint8_t>& reply, size_t maxReplyBytes,
                         bool* inStep, const ReceiveProgress& arrived = {});
    LinkKind linkKind() const { return linkKind_; }
    // The longest READ this brick has answered as expected so far, kept by the file reads for
    // the connection's life: 0 until a read has chosen one.
    uint16_t readLimitBytes() const { return readLimitBytes_.load(); }
    void setReadLimitBytes(uint16_t bytes) { readLimitBytes_.store(bytes); }
    // Drops the transport after any exchange in flight (and, when a CLOSE went without a reply
    // since the last answered telegram, after one answered KEEP ALIVE that shows it carried out);
    // later exchanges fail with LINK_LOST.
    void close();
    bool lost() const;
    // What identifies the device, so that a second open of it shares this connection.
    const std::string& key() const { return key_; }
    // Gives back the brick handles an earlier connection to the device left taken (in this
    // process, or in one that has ended, by the brick's record on disk), unless a
    // program runs on the brick (the handles may be its own now). Their replies do not matter (a
    // brick switched off meanwhile has forgotten them). A failing exchange loses the connection
    // (lost() tells).
    void releaseLeftoverHandles();

private:
    void settleFreeFlash();
    int32_t exchangeLocked(std::span<const uint8_t> telegram, std::vector<uint8_t>* reply);  // under mutex_
    void dropTransport();                                                                    // under mutex_

    mutable std::mutex mutex_;
    std::unique_ptr<Transport> transport_;  // null once lost or closed
    const std::string key_;
    const LinkKind linkKind_;
    std::atomic<uint16_t> readLimitBytes_{0};
    const std::shared_ptr<OpenBrickHandles> openHandles_;
};

}  // namespace nxtdriver
