// SPDX-License-Identifier: GPL-3.0-or-later
// Playing the simulated brick's tones on the PC's sound output, for a person trying nxt-sim
// without a brick. The sound goes through an external player found on PATH (aplay, paplay or
// pw-play, in that order), fed a short WAV on its standard input; nxt-sim itself links no sound
// library. Tones are played one after the other on a thread of the player's own, so the brick
// never waits for the sound; a few are kept waiting, later ones are dropped.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace nxtsim {

// A WAV file (16-bit mono PCM, 22050 samples a second) holding a sine tone.
std::vector<uint8_t> toneWave(uint16_t frequencyHz, uint16_t durationMs);

// The first of the known players that PATH holds as an executable file; empty when none.
std::string findTonePlayer();

class TonePlayer {
public:
    // Plays through the program at `playerPath` (aplay, paplay or pw-play by its name).
    explicit TonePlayer(std::string playerPath);
    // Stops the tone playing now, drops those waiting and ends the thread.
    ~TonePlayer();
    TonePlayer(const TonePlayer&) = delete;
    TonePlayer& operator=(const TonePlayer&) = delete;

    // Queues a tone; dropped when kMaxWaiting tones wait already.
    void play(uint16_t frequencyHz, uint16_t durationMs);
    // Waits until every queued tone has been played, up to boundMs; true when they have.
    bool waitUntilPlayed(int boundMs);

    static constexpr size_t kMaxWaiting = 4;

private:
    struct Tone {
        uint16_t frequencyHz;
        uint16_t durationMs;
    };
    void run();
    void playOne(const Tone& tone);

    std::string playerPath_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Tone> waiting_;
    bool busy_ = false;
    bool stopping_ = false;
    pid_t child_ = -1;  // the player running now, under mutex_
    std::thread thread_;
};

}  // namespace nxtsim
