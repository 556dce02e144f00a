// SPDX-License-Identifier: GPL-3.0-or-later
// Measures a 64 KiB file written through the driver to the simulated brick and read back, at a
// brick latency of 0 and of 1 ms per telegram: the telegrams used against the fewest the
// protocol allows (open, 61-byte WRITEs or 58-byte READs, close) and the time against that many
// telegrams times the latency. Serves the brick in this process on a socket in a fresh runtime
// folder; prints one line per direction and latency.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "nxt_driver.h"
#include "sim_brick.h"
#include "sim_server.h"

namespace {

constexpr uint32_t kFileBytes = 64 * 1024;
constexpr uint32_t kWriteChunkBytes = 61;
constexpr uint32_t kReadChunkBytes = 58;

struct Figures {
    uint32_t telegrams = 0;
    uint32_t fewestTelegrams = 0;
    double seconds = 0;
    int32_t status = 0;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Returns 0 when no iterator could be created. The status of the later calls is not passed on, so
// the caller judges the handle by its being above 0. The iterator is given back here, before the
// brick handle is used.
int32_t openBrick() {
    int32_t status = 0;
    const int32_t iterator = nFANTOM100_createNXTIterator(0, 0, &status);
    if (status != NXT_OK) return 0;
    const int32_t nxt = nFANTOM100_iNXTIterator_getNXT(iterator, &status);
    nFANTOM100_destroyNXTIterator(iterator, &status);
    return nxt;
}

Figures writeFile(int32_t nxt, const nxtsim::Brick& brick, const std::vector<uint8_t>& data) {
    Figures figures;
    // Rounds up to whole chunks and adds the open and the close: 65536 bytes need 1075 WRITEs of
    // 61 bytes, the last one partly filled, so 1077 telegrams.
    figures.fewestTelegrams = 2 + (kFileBytes + kWriteChunkBytes - 1) / kWriteChunkBytes;
    const uint32_t before = brick.telegramCount();
    const auto start = std::chrono::steady_clock::now();
    const int32_t file = nFANTOM100_iNXT_createFile(nxt, "bench.bin", &figures.status);
    nFANTOM100_iFile_openForWrite(file, kFileBytes, &figures.status);
    // Write and close each run only while the status is good, so a failed step's status is still
    // there for the report.
    if (figures.status == NXT_OK) nFANTOM100_iFile_write(file, data.data(), kFileBytes, &figures.status);
    if (figures.status == NXT_OK) nFANTOM100_iFile_close(file, &figures.status);
    // Clock and telegram count are both read before the file object is destroyed, so the figures
    // cover just the transfer.
    figures.seconds = secondsSince(start);
    figures.telegrams = brick.telegramCount() - before;
    // The object is destroyed after a failure too, with a status of its own so that the transfer's
    // result is not overwritten.
    int32_t ignored = 0;
    nFANTOM100_iNXT_destroyFile(nxt, file, &ignored);
    return figures;
}

// Reads back the bench.bin that writeFile left on the brick, so it has to run after it. The buffer
// is allocated before the clock starts.
Figures readFile(int32_t nxt, const nxtsim::Brick& brick, const std::vector<uint8_t>& expected) {
    Figures figures;
    // 65536 bytes need 1130 READs of 58 bytes, so 1132 telegrams with open and close.
    figures.fewestTelegrams = 2 + (kFileBytes + kReadChunkBytes - 1) / kReadChunkBytes;
    std::vector<uint8_t> data(kFileBytes);
    const uint32_t before = brick.telegramCount();
    const auto start = std::chrono::steady_clock::now();
    const int32_t file = nFANTOM100_iNXT_createFile(nxt, "bench.bin", &figures.status);
    nFANTOM100_iFile_openForRead(file, &figures.status);
    if (figures.status == NXT_OK) nFANTOM100_iFile_read(file, data.data(), kFileBytes, &figures.status);
    if (figures.status == NXT_OK) nFANTOM100_iFile_close(file, &figures.status);
    figures.seconds = secondsSince(start);
    figures.telegrams = brick.telegramCount() - before;
    // Compared after the clock has stopped. Wrong bytes become an error status, which makes run
    // report failure just as a failed call would.
    if (figures.status == NXT_OK && data != expected) figures.status = NXT_ERR_IO;
    int32_t ignored = 0;
    nFANTOM100_iNXT_destroyFile(nxt, file, &ignored);
    return figures;
}

void print(const char* direction, uint32_t latencyUs, const Figures& figures) {
    std::printf("%-5s latency %4u us: %s, %u telegrams (fewest %u), %.3f s", direction, latencyUs,
                nxtStatusName(figures.status), figures.telegrams, figures.fewestTelegrams, figures.seconds);
    // Without latency the bound would be 0 and the ratio a division by zero. At 1000 us, 1077
    // telegrams give a bound of 1.077 s.
    if (latencyUs > 0) {
        const double boundSeconds = figures.fewestTelegrams * latencyUs / 1e6;
        std::printf(", bound %.3f s, ratio %.3f", boundSeconds, figures.seconds / boundSeconds);
    }
    std::printf("\n");
}

// One brick at the latency, written and read once; false when a step failed.
bool run(uint32_t latencyUs, const std::vector<uint8_t>& data) {
    std::string dir = (std::filesystem::temp_directory_path() / "nxtbench-XXXXXX").string();
    if (!mkdtemp(dir.data())) return false;
    // Set before sdk_init and overwriting the old value, so the second run looks in its own folder
    // instead of the first run's deleted one.
    setenv("NXT_SIM_DIR", dir.c_str(), 1);
    setenv("NXT_RFCOMM_PREFIX", (dir + "/no-rfcomm").c_str(), 1);
    bool ok = false;
    {
        // This inner block ends the server first, then the brick it serves, and both before the
        // folder is removed below.
        nxtsim::BrickConfig config;
        config.latencyMicroseconds = latencyUs;
        nxtsim::Brick brick(config);
        std::string error;
        nxtsim::ServerOptions options;
        options.runtimeDir = dir;
        std::unique_ptr<nxtsim::Server> server = nxtsim::Server::start(brick, options, &error);
        if (!server) {
            std::fprintf(stderr, "simulator: %s\n", error.c_str());
        } else {
            sdk_init();
            const int32_t nxt = openBrick();
            const Figures written = writeFile(nxt, brick, data);
            print("write", latencyUs, written);
            const Figures read = readFile(nxt, brick, data);
            print("read", latencyUs, read);
            ok = nxt > 0 && written.status == NXT_OK && read.status == NXT_OK;
            sdk_close();
        }
    }
    std::error_code ignored;
    // The error_code form does not throw on a failed removal, so the result of the run still gets
    // returned.
    std::filesystem::remove_all(dir, ignored);
    return ok;
}

}  // namespace

int main() {
    std::vector<uint8_t> data(kFileBytes);
    // The first term repeats every 256 bytes; the second adds one per 512 bytes, so byte 0 is 0
    // and byte 512 is 1. Data misplaced by whole 512-byte blocks therefore fails the comparison.
    for (uint32_t i = 0; i < kFileBytes; ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    bool ok = true;
    // run stands left of the &&, so the second latency is measured even when the first failed.
    for (uint32_t latencyUs : {0u, 1000u}) ok = run(latencyUs, data) && ok;
    return ok ? 0 : 1;
}
