// SPDX-License-Identifier: GPL-3.0-or-later
// The tone player's WAV synthesis, the search for a player on PATH, and its thread, which runs
// the player once a tone and writes the tone to it through a pipe.
#include "tone_player.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>

extern char** environ;

namespace nxtsim {

namespace {

constexpr uint32_t kSampleRate = 22050;
constexpr double kAmplitude = 0.3 * 32767;  // well below full scale: a tone, not a blast
constexpr const char* kPlayers[] = {"aplay", "paplay", "pw-play"};

void putU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>((value >> shift) & 0xFF));
}

void putTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every player reads the WAV from its standard input and says nothing unless asked.
std::vector<std::string> playerArguments(const std::string& path) {
    const std::string name = baseName(path);
    if (name == "aplay") return {path, "-q", "-"};
    if (name == "pw-play") return {path, "-"};
    return {path};  // paplay reads standard input without a file name
}

// A folder of the player's name passes access(X_OK) but cannot be run.
bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<uint8_t> toneWave(uint16_t frequencyHz, uint16_t durationMs) {
    const uint32_t samples = static_cast<uint32_t>(uint64_t{kSampleRate} * durationMs / 1000);
    const uint32_t dataBytes = samples * 2;
    std::vector<uint8_t> wave;
    wave.reserve(44 + dataBytes);
    putTag(wave, "RIFF");
    putU32(wave, 36 + dataBytes);
    putTag(wave, "WAVE");
    putTag(wave, "fmt ");
    putU32(wave, 16);  // size of the format chunk
    putU16(wave, 1);   // PCM
    putU16(wave, 1);   // mono
    putU32(wave, kSampleRate);
    putU32(wave, kSampleRate * 2);  // bytes a second
    putU16(wave, 2);                // bytes a sample frame
    putU16(wave, 16);               // bits a sample
    putTag(wave, "data");
    putU32(wave, dataBytes);
    const double step = 2 * std::numbers::pi * frequencyHz / kSampleRate;
    for (uint32_t i = 0; i < samples; ++i)
        putU16(wave,
               static_cast<uint16_t>(static_cast<int16_t>(std::lround(kAmplitude * std::sin(step * i)))));
    return wave;
}

std::string findTonePlayer() {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    for (const char* player : kPlayers) {
        const std::string folders = path;
        size_t start = 0;
        while (start <= folders.size()) {
            size_t end = folders.find(':', start);
            if (end == std::string::npos) end = folders.size();
            const std::string folder = folders.substr(start, end - start);
            // A relative entry (the empty one means the current folder) would run whatever the
            // folder nxt-sim was started in holds under a player's name.
            if (!folder.empty() && folder.front() == '/') {
                const std::string candidate = folder + "/" + player;
                if (isExecutableFile(candidate)) return candidate;
            }
            start = end + 1;
        }
    }
    return {};
}

TonePlayer::TonePlayer(std::string playerPath)
    : playerPath_(std::move(playerPath)), thread_([this] { run(); }) {}

TonePlayer::~TonePlayer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
        if (child_ > 0) kill(child_, SIGTERM);
    }
    changed_.notify_all();
    thread_.join();
}

void TonePlayer::play(uint16_t frequencyHz, uint16_t durationMs) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || waiting_.size() >= kMaxWaiting) return;
        waiting_.push_back({frequencyHz, durationMs});
    }
    changed_.notify_all();
}

bool TonePlayer::waitUntilPlayed(int boundMs) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(boundMs),
                             [this] { return waiting_.empty() && !busy_; });
}

void TonePlayer::run() {
    // A player that ends early must not end nxt-sim: the write then fails with EPIPE instead.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) return;
        const Tone tone = waiting_.front();
        waiting_.pop_front();
        busy_ = true;
        lock.unlock();
        playOne(tone);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

void TonePlayer::playOne(const Tone& tone) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    const std::vector<std::string> arguments = playerArguments(playerPath_);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = -1;
    {
        std::lock_guard lock(mutex_);
        if (stopping_ ||
            posix_spawn(&child, playerPath_.c_str(), &actions, &attributes, argv.data(), environ) != 0)
            child = -1;
        child_ = child;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pipeFds[0]);
    if (child > 0) {
        const std::vector<uint8_t> wave = toneWave(tone.frequencyHz, tone.durationMs);
        size_t written = 0;
        while (written < wave.size()) {
            const ssize_t n = write(pipeFds[1], wave.data() + written, wave.size() - written);
            if (n > 0) {
                written += static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;  // the player went away
            }
        }
    }
    close(pipeFds[1]);
    if (child <= 0) return;
    // Waited for without reaping first, so that the stop in the destructor can never signal
    // a process that took over the number.
    siginfo_t ended{};
    while (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) != 0 && errno == EINTR) {}
    {
        std::lock_guard lock(mutex_);
        child_ = -1;
    }
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
}

}  // namespace nxtsim
