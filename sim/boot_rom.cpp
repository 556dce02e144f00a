// SPDX-License-Identifier: GPL-3.0-or-later
// The boot ROM's command parser. A command is a letter, an address of up to 8 hex digits, for some
// a comma and a second number, and '#'. A malformed command is dropped without an answer, as the
// ROM does.
#include "boot_rom.h"

#include <charconv>

#include "arm_runner.h"

namespace nxtsim {

namespace {

constexpr size_t kLongestCommand = 32;

bool hexNumber(std::string_view text, uint32_t* value) {
    if (text.empty() || text.size() > 8) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value, 16);
    return ec == std::errc() && end == text.data() + text.size();
}

void appendWord(std::vector<uint8_t>& out, uint32_t word) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

void appendText(std::vector<uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

bool flashHoldsFirmware(std::span<const uint8_t> flash) {
    if (!hasArmVectors(flash)) return false;
    const uint32_t reset = static_cast<uint32_t>(flash[0]) | static_cast<uint32_t>(flash[1]) << 8 |
                           static_cast<uint32_t>(flash[2]) << 16 | static_cast<uint32_t>(flash[3]) << 24;
    uint32_t target = 0;  // an offset into the flash
    if ((reset & 0xFF000000) == 0xEA000000) {
        const int32_t words = static_cast<int32_t>(reset << 8) >> 8;
        target = static_cast<uint32_t>(8 + 4 * words);
    } else {
        const uint32_t literal = 8 + (reset & 0xFFF);
        if (literal + 4 > flash.size()) return false;
        const uint32_t address =
            static_cast<uint32_t>(flash[literal]) | static_cast<uint32_t>(flash[literal + 1]) << 8 |
            static_cast<uint32_t>(flash[literal + 2]) << 16 | static_cast<uint32_t>(flash[literal + 3]) << 24;
        // The handler may be given at the flash's own address or at 0, where the chip mirrors it.
        target = address >= kFlashBase ? address - kFlashBase : address;
    }
    if (target + 4 > flash.size()) return false;
    return !(flash[target] == 0xFF && flash[target + 1] == 0xFF && flash[target + 2] == 0xFF &&
             flash[target + 3] == 0xFF);
}

void BootRom::reconnect() {
    line_.clear();
    dataBytesLeft_ = 0;
}

std::vector<uint8_t> BootRom::take(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < bytes.size() && !hung_ && !firmwareStarted_; ++i) {
        if (dataBytesLeft_ > 0) {
            // The raw bytes of an S command, as many as are here.
            const size_t count = std::min<size_t>(dataBytesLeft_, bytes.size() - i);
            chip_.writeBytes(dataAddress_, bytes.subspan(i, count));
            dataAddress_ += static_cast<uint32_t>(count);
            dataBytesLeft_ -= static_cast<uint32_t>(count);
            i += count - 1;
            continue;
        }
        const char c = static_cast<char>(bytes[i]);
        if (c != '#') {
            if (line_.size() < kLongestCommand) line_.push_back(c);
            continue;
        }
        command(out);
        line_.clear();
    }
    return out;
}

void BootRom::command(std::vector<uint8_t>& out) {
    // Line ends a terminal may have sent before the command are no part of it.
    const size_t start = line_.find_first_not_of("\r\n ");
    const std::string text = start == std::string::npos ? "" : line_.substr(start);
    if (text.empty()) return;
    const char letter = text[0];
    const std::string_view rest = std::string_view(text).substr(1);
    const size_t comma = rest.find(',');
    uint32_t address = 0, value = 0;
    const bool hasAddress = hexNumber(rest.substr(0, comma), &address);
    const bool hasValue = comma != std::string_view::npos && hexNumber(rest.substr(comma + 1), &value);
    switch (letter) {
        case 'N':
            appendText(out, "\n\r");
            break;
        case 'V':
            appendText(out, kBootRomVersion);
            appendText(out, "\n\r");
            break;
        case 'W':
            if (hasAddress && hasValue) chip_.write32(address, value);
            break;
        case 'w':
            if (hasAddress && hasValue) appendWord(out, chip_.read32(address));
            break;
        case 'S':
            if (hasAddress && hasValue) {
                dataAddress_ = address;
                dataBytesLeft_ = value;
            }
            break;
        case 'R':
            if (hasAddress && hasValue) {
                std::vector<uint8_t> bytes(value);
                if (!chip_.readBytes(address, bytes)) bytes.assign(value, 0);
                out.insert(out.end(), bytes.begin(), bytes.end());
            }
            break;
        case 'G':
            if (hasAddress) go(address);
            break;
        default:
            break;
    }
}

void BootRom::go(uint32_t address) {
    if (address == kFlashBase) {
        if (flashHoldsFirmware(chip_.flash()))
            firmwareStarted_ = true;
        else
            hung_ = true;
        return;
    }
    if (runArmCode(chip_, address) != ArmRunResult::Returned) hung_ = true;
}

}  // namespace nxtsim
