// SPDX-License-Identifier: GPL-3.0-or-later
// The tone player: the WAV it makes for a tone, the players it looks for on PATH, and a tone
// handed to a stand-in player (a script that keeps what it reads) in full, in order.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/file_bytes.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "tone_player.h"

namespace {

uint32_t u32At(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
           (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

TEST(TonePlayer, ToneWaveIsMonoSixteenBitPcmOfTheToneLength) {
    for (const auto& [frequencyHz, durationMs, samples] :
         std::vector<std::tuple<uint16_t, uint16_t, uint32_t>>{
             {440, 500, 11025}, {14000, 10, 220}, {220, 0, 0}}) {
        const std::vector<uint8_t> wave = nxtsim::toneWave(frequencyHz, durationMs);
        ASSERT_EQ(wave.size(), 44u + 2 * samples);
        EXPECT_EQ(std::string(wave.begin(), wave.begin() + 4), "RIFF");
        EXPECT_EQ(u32At(wave, 4), 36 + 2 * samples);
        EXPECT_EQ(std::string(wave.begin() + 8, wave.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(u32At(wave, 24), 22050u);  // samples a second
        EXPECT_EQ(wave[22], 1);              // one channel
        EXPECT_EQ(wave[34], 16);             // bits a sample
        EXPECT_EQ(u32At(wave, 40), 2 * samples);
    }
    // A 440 Hz tone is not silence: its loudest sample is near the chosen amplitude.
    const std::vector<uint8_t> wave = nxtsim::toneWave(440, 100);
    int loudest = 0;
    for (size_t at = 44; at + 1 < wave.size(); at += 2)
        loudest = std::max(loudest,
                           std::abs(static_cast<int>(static_cast<int16_t>(wave[at] | (wave[at + 1] << 8)))));
    EXPECT_GT(loudest, 9000);
    EXPECT_LT(loudest, 11000);
}

// A stand-in player in its own folder: appends what it reads on stdin to played.wav.
std::string writeStandIn(const testsupport::TempDir& dir, const std::string& name) {
    const std::string path = dir.file(name);
    std::ofstream(path) << "#!/bin/sh\ncat >> '" << dir.file("played.wav") << "'\n";
    chmod(path.c_str(), 0755);
    return path;
}

TEST(TonePlayer, FindsTheFirstKnownPlayerOnPath) {
    testsupport::TempDir first, second;
    writeStandIn(second, "pw-play");
    const std::string aplay = writeStandIn(second, "aplay");
    writeStandIn(first, "paplay");
    {
        testsupport::ScopedEnv path("PATH", first.path() + ":" + second.path());
        EXPECT_EQ(nxtsim::findTonePlayer(), aplay);  // aplay before paplay, wherever it lies
    }
    testsupport::ScopedEnv path("PATH", first.path() + "/missing");
    EXPECT_EQ(nxtsim::findTonePlayer(), "");
}

// Only a runnable file in a folder given by its full path is a player: not one in a relative
// folder (found from wherever the program was started), and not a folder named like a player.
TEST(TonePlayer, SkipsRelativeFoldersAndFoldersNamedLikeAPlayer) {
    testsupport::TempDir startedIn, folders, installed;
    std::filesystem::create_directory(startedIn.file("bin"));
    writeStandIn(startedIn, "aplay");
    std::rename(startedIn.file("aplay").c_str(), startedIn.file("bin/aplay").c_str());
    std::filesystem::create_directory(folders.file("aplay"));
    const std::string installedPlayer = writeStandIn(installed, "aplay");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(startedIn.path());
    std::string found;
    {
        testsupport::ScopedEnv path("PATH", "bin:" + folders.path() + ":" + installed.path());
        found = nxtsim::findTonePlayer();
    }
    std::filesystem::current_path(before);
    EXPECT_EQ(found, installedPlayer);
}

TEST(TonePlayer, HandsEachToneToThePlayerInOrder) {
    testsupport::TempDir dir;
    {
        nxtsim::TonePlayer player(writeStandIn(dir, "aplay"));
        player.play(440, 20);
        player.play(14000, 10);
        ASSERT_TRUE(player.waitUntilPlayed(10000));
    }
    std::vector<uint8_t> expected = nxtsim::toneWave(440, 20);
    const std::vector<uint8_t> second = nxtsim::toneWave(14000, 10);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(testsupport::readFileBytes(dir.file("played.wav")), expected);
}

}  // namespace
