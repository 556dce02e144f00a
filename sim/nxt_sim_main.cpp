// SPDX-License-Identifier: GPL-3.0-or-later
// nxt-sim: serves one simulated NXT brick (or, with --bricks, a class set of them) until SIGINT
// or SIGTERM, then removes the sockets; with --activity it prints what each brick does as it
// happens, with --sound it plays their tones.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "activity_log.h"
#include "name_rules.h"
#include "sim_brick.h"
#include "sim_options.h"
#include "served_brick.h"
#include "sim_server.h"
#include "tone_player.h"

namespace {

// Files whose names the brick cannot hold are skipped; a refused one is named on stderr.
void loadFolder(nxtsim::Brick& brick, const std::string& dir) {
    std::error_code ec;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().filename().string().size() <= nxtsim::kMaxFileNameLength)
            paths.push_back(entry.path());
    if (ec) std::cerr << "nxt-sim: " << dir << ": " << ec.message() << "\n";
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            std::cerr << "nxt-sim: " << path.string() << ": cannot be read\n";
        } else if (!brick.addFile(path.filename().string(), std::move(data))) {
            std::cerr << "nxt-sim: " << path.string()
                      << ": not loaded (the brick refuses it: full or name taken)\n";
        }
    }
}

// One brick of the run with what tells and plays what it does; served as an NXT or, after BOOT
// or with --ticking, in firmware-update mode.
struct BrickOfRun {
    explicit BrickOfRun(nxtsim::BrickConfig config) : brick(std::move(config)) {}
    nxtsim::Brick brick;
    std::unique_ptr<nxtsim::ActivityLog> activity;
    size_t tonesPlayed = 0;
    std::unique_ptr<nxtsim::ServedBrick> server;
};

// "nxt-sim: tone ..." as "nxt-sim: Klasse 2: tone ..." for a brick of a class set.
std::string withPrefix(const std::string& line, const std::string& prefix) {
    const std::string head = "nxt-sim: ";
    if (prefix.empty() || line.rfind(head, 0) != 0) return line;
    return head + prefix + line.substr(head.size());
}

}  // namespace

int main(int argc, char** argv) {
    // A brick someone tries Quarvel against keeps a brick's pace unless told otherwise (--instant).
    nxtsim::SimOptions options = nxtsim::programDefaults();
    std::string error;
    if (!nxtsim::parseSimOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::cerr << "nxt-sim: " << error << "\nTry 'nxt-sim --help'.\n";
        return 2;
    }
    if (options.help) {
        std::cout << nxtsim::simUsage();
        return 0;
    }

    // Blocked before any server thread starts, so that only sigwait below ever sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::unique_ptr<nxtsim::TonePlayer> tonePlayer;
    if (options.playTones) {
        const std::string player = nxtsim::findTonePlayer();
        if (player.empty())
            std::cerr << "nxt-sim: --sound: no aplay, paplay or pw-play on PATH; the tones are not played\n";
        else
            tonePlayer = std::make_unique<nxtsim::TonePlayer>(player);
    }
    // The bricks of a class set answer on threads of their own; their lines are written one at
    // a time.
    std::mutex outputMutex;
    std::vector<std::unique_ptr<BrickOfRun>> bricks;
    for (int number = 1; number <= options.brickCount; ++number) {
        auto served = std::make_unique<BrickOfRun>(nxtsim::classSetBrick(options, number));
        nxtsim::Brick& brick = served->brick;
        if (options.demoFiles) brick.addDemoFiles();
        if (!options.loadDir.empty()) loadFolder(brick, options.loadDir);
        // Made after the preloading, so that only what the brick does from now on is told.
        if (options.printActivity) served->activity = std::make_unique<nxtsim::ActivityLog>(brick);
        nxtsim::ServerOptions serverOptions = options.server;
        if (options.brickCount > 1) serverOptions.held = options.server.held || number == options.heldBrick;
        const std::string prefix = options.brickCount > 1 ? brick.config().name + ": " : "";
        if (served->activity || tonePlayer) {
            serverOptions.afterTelegram = [&outputMutex, &tonePlayer, served = served.get(), prefix] {
                std::lock_guard lock(outputMutex);
                if (served->activity)
                    for (const std::string& line : served->activity->newLines())
                        std::cout << withPrefix(line, prefix) << std::endl;
                if (tonePlayer) {
                    const std::vector<nxtsim::ToneEvent> tones = served->brick.toneLog();
                    for (; served->tonesPlayed < tones.size(); ++served->tonesPlayed)
                        tonePlayer->play(tones[served->tonesPlayed].frequencyHz,
                                         tones[served->tonesPlayed].durationMs);
                }
            };
        }
        nxtsim::ServedBrickOptions servedOptions;
        servedOptions.server = serverOptions;
        servedOptions.ticking = options.ticking;
        servedOptions.chip = options.chip;
        servedOptions.dropBootLinkAfterPages = options.dropBootLinkAfterPages;
        servedOptions.firmwareStartMs = options.firmwareStartMs;
        // The sockets that appear later (firmware-update mode and back) are told as they do.
        servedOptions.socketOpened = [&outputMutex, prefix](const std::string& socketPath,
                                                            const std::string& ptyPath) {
            std::string line = "nxt-sim: " + prefix + "socket " + socketPath;
            if (!ptyPath.empty()) line += " pty " + ptyPath;
            std::lock_guard lock(outputMutex);
            std::cout << line << std::endl;
        };
        served->server = nxtsim::ServedBrick::start(brick, servedOptions, &error);
        if (!served->server) {
            std::cerr << "nxt-sim: " << error << "\n";
            return 1;
        }
        std::string line = "nxt-sim: " + prefix + "socket " + served->server->socketPath();
        if (serverOptions.pty) line += " pty " + served->server->ptyPath();
        {
            std::lock_guard lock(outputMutex);
            std::cout << line << std::endl;
        }
        bricks.push_back(std::move(served));
    }

    int signal = 0;
    sigwait(&stopSignals, &signal);
    for (const auto& served : bricks) served->server->stop();
    return 0;
}
