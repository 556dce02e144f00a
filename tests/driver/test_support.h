// Helpers shared by the driver tests: a temporary folder and environment settings that undo
// themselves, a scripted transport that answers with prepared bytes, and hex formatting of
// telegrams for readable failure messages.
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
#include "transport.h"

namespace drivertest {

// Hex text to bytes: "01 88" -> {0x01, 0x88}. Spaces are ignored.
std::vector<uint8_t> hex(const std::string& text);
std::string toHex(const std::vector<uint8_t>& bytes);

// A folder of mode 0700 under TMPDIR, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

private:
    std::string path_;
};

// Sets (or with nullopt unsets) an environment variable and restores the old value.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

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
