// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the driver tests: a scripted transport that answers with prepared bytes and a
// driver session for a test's life, with the helpers every test folder shares.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nxt_driver.h"
#include "support/file_bytes.h"
#include "support/hex.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "transport.h"

namespace drivertest {

using testsupport::hex;
using testsupport::patternBytes;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::toHex;
using testsupport::waitUntil;

// What a scripted transport does with one telegram.
struct ScriptStep {
    std::vector<uint8_t> reply;  // returned by the receive() after the telegram
    int32_t sendStatus = NXT_OK;
    int32_t receiveStatus = NXT_OK;
};

// Answers each telegram with the next step of its script; records every telegram sent. With the
// script used up, receive() reports a timeout. The log outlives the transport (the connection
// owns and drops the transport), so a test keeps the shared log.
struct ScriptLog {
    std::mutex mutex;
    std::deque<ScriptStep> steps;
    std::vector<std::vector<uint8_t>> sent;
    bool destroyed = false;
};

class ScriptedTransport final : public nxtdriver::Transport {
public:
    explicit ScriptedTransport(std::shared_ptr<ScriptLog> log) : log_(std::move(log)) {}
    ~ScriptedTransport() override;
    int32_t send(std::span<const uint8_t> telegram) override;
    int32_t receive(std::vector<uint8_t>& reply) override;

private:
    std::shared_ptr<ScriptLog> log_;
    std::optional<ScriptStep> pending_;
};

// sdk_init for the test's life, sdk_close after it.
class DriverSession {
public:
    DriverSession() { sdk_init(); }
    ~DriverSession() { sdk_close(); }
};

}  // namespace drivertest
