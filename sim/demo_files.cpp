// SPDX-License-Identifier: GPL-3.0-or-later
// The demo set of files: LEGO's 1.29 default files with their real names and sizes, and a few
// more of every other kind a brick holds (music, programs, data, text, a datalog with room left,
// calibration). Contents are generated, shaped like the kind they stand for, and the same on
// every run.
#include <cmath>
#include <numbers>

#include "brick_state.h"
#include "sim_brick.h"

namespace nxtsim {

namespace {

struct DemoFile {
    const char* name;
    uint32_t sizeBytes;
};

constexpr DemoFile kLegoDefaultFiles[] = {
    {"! Attention.rso", 881}, {"! Click.rso", 229},    {"! Startup.rso", 4084},      {"DemoV2.rxe", 3996},
    {"RPGReader.sys", 6500},  {"Try-Color.rtm", 4346}, {"Try-Light.rtm", 684},       {"Try-Motor.rtm", 676},
    {"Try-Sound.rtm", 638},   {"Try-Touch.rtm", 1238}, {"Try-Ultrasonic.rtm", 1208}, {"Woops.rso", 2232},
    {"faceclosed.ric", 316},  {"faceopen.ric", 316},
};

constexpr DemoFile kMoreFiles[] = {
    {"Fanfare.rmd", 412}, {"Linienfolger.rxe", 5120}, {"Greifarm.rxe", 2890},  {"Messwerte.rdt", 640},
    {"Notizen.txt", 733}, {"Licht.cal", 14},          {"Ultraschall.cal", 14}, {"Liste.txt", 96},
};

std::string extensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// A reproducible byte stream, so demo files hash the same on every run.
std::vector<uint8_t> patternBytes(uint32_t sizeBytes, uint32_t seed) {
    std::vector<uint8_t> bytes(sizeBytes);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

// 8-bit unsigned samples at 8 kHz after the big-endian sound-file header.
std::vector<uint8_t> soundBytes(uint32_t sizeBytes, uint32_t seed) {
    std::vector<uint8_t> bytes(sizeBytes, 0x80);
    const uint32_t samples = sizeBytes > 8 ? sizeBytes - 8 : 0;
    const uint8_t header[8] = {
        0x01, 0x00, static_cast<uint8_t>(samples >> 8), static_cast<uint8_t>(samples), 0x1F, 0x40,
        0x00, 0x00};
    for (size_t i = 0; i < 8 && i < bytes.size(); ++i) bytes[i] = header[i];
    const double cyclesPerSample = (300.0 + 40.0 * seed) / 8000.0;
    for (uint32_t i = 0; i < samples; ++i)
        bytes[8 + i] = static_cast<uint8_t>(128 + 100 * std::sin(2 * std::numbers::pi * cyclesPerSample * i));
    return bytes;
}

// Program files open with the executable's signature; the rest stands for its code.
std::vector<uint8_t> programBytes(uint32_t sizeBytes, uint32_t seed) {
    std::vector<uint8_t> bytes = patternBytes(sizeBytes, seed);
    static const char kSignature[] = "MindstormsNXT\0\0\x05";
    for (size_t i = 0; i < sizeof kSignature - 1 && i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(kSignature[i]);
    return bytes;
}

std::vector<uint8_t> textBytes(uint32_t sizeBytes, const std::string& line) {
    std::vector<uint8_t> bytes;
    while (bytes.size() < sizeBytes) bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.resize(sizeBytes);
    return bytes;
}

std::vector<uint8_t> contentsFor(const std::string& name, uint32_t sizeBytes, uint32_t seed) {
    const std::string ext = extensionOf(name);
    if (ext == "rso") return soundBytes(sizeBytes, seed);
    if (ext == "rxe" || ext == "rtm" || ext == "sys") return programBytes(sizeBytes, seed);
    if (ext == "txt")
        return textBytes(sizeBytes,
                         "Motor A vor, Sensor 1 pr\xFC"
                         "fen, dann zur\xFC"
                         "ck.\r\n");
    return patternBytes(sizeBytes, seed);
}

}  // namespace

void Brick::addDemoFiles() {
    std::lock_guard lock(mutex_);
    uint32_t seed = 1;
    for (const DemoFile& f : kLegoDefaultFiles)
        state_->files.add(f.name, contentsFor(f.name, f.sizeBytes, seed++));
    for (const DemoFile& f : kMoreFiles) state_->files.add(f.name, contentsFor(f.name, f.sizeBytes, seed++));
    // A datalog closed early: listed with its allocated size, read with its data size.
    state_->files.addDataFile("Messung.log", textBytes(300, "12.5;431;0\r\n"), 1024);
}

}  // namespace nxtsim
