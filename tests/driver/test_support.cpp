// The shared driver test helpers.
#include "test_support.h"

#include <cstdio>
#include <stdexcept>

namespace drivertest {

std::vector<uint8_t> hex(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string digits;
    for (char c : text) {
        if (c == ' ') continue;
        digits.push_back(c);
        if (digits.size() == 2) {
            bytes.push_back(static_cast<uint8_t>(std::stoi(digits, nullptr, 16)));
            digits.clear();
        }
    }
    if (!digits.empty()) throw std::invalid_argument("odd number of hex digits: " + text);
    return bytes;
}

std::string toHex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char piece[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(piece, sizeof(piece), i == 0 ? "%02X" : " %02X", bytes[i]);
        text += piece;
    }
    return text;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nxtdrv-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

ScriptedTransport::~ScriptedTransport() {
    std::lock_guard lock(log_->mutex);
    log_->destroyed = true;
}

int32_t ScriptedTransport::send(std::span<const uint8_t> telegram) {
    std::lock_guard lock(log_->mutex);
    log_->sent.emplace_back(telegram.begin(), telegram.end());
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
    pending_.reset();
    return status;
}

}  // namespace drivertest
