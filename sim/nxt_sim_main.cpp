// nxt-sim: serves one simulated NXT brick until SIGINT or SIGTERM, then removes its socket; with
// --activity it prints what the brick does as it happens, with --sound it plays its tones.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <vector>

#include "activity_log.h"
#include "name_rules.h"
#include "sim_brick.h"
#include "sim_options.h"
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

    nxtsim::Brick brick(options.brick);
    if (options.demoFiles) brick.addDemoFiles();
    if (!options.loadDir.empty()) loadFolder(brick, options.loadDir);

    // Blocked before the server thread starts, so that only sigwait below ever sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Made after the preloading, so that only what the brick does from now on is told.
    std::unique_ptr<nxtsim::ActivityLog> activity;
    if (options.printActivity) activity = std::make_unique<nxtsim::ActivityLog>(brick);
    std::unique_ptr<nxtsim::TonePlayer> tonePlayer;
    if (options.playTones) {
        const std::string player = nxtsim::findTonePlayer();
        if (player.empty())
            std::cerr << "nxt-sim: --sound: no aplay, paplay or pw-play on PATH; the tones are not played\n";
        else
            tonePlayer = std::make_unique<nxtsim::TonePlayer>(player);
    }
    size_t tonesPlayed = 0;
    if (activity || tonePlayer) {
        options.server.afterTelegram = [&activity, &tonePlayer, &tonesPlayed, &brick] {
            if (activity)
                for (const std::string& line : activity->newLines()) std::cout << line << std::endl;
            if (tonePlayer) {
                const std::vector<nxtsim::ToneEvent> tones = brick.toneLog();
                for (; tonesPlayed < tones.size(); ++tonesPlayed)
                    tonePlayer->play(tones[tonesPlayed].frequencyHz, tones[tonesPlayed].durationMs);
            }
        };
    }
    auto server = nxtsim::Server::start(brick, options.server, &error);
    if (!server) {
        std::cerr << "nxt-sim: " << error << "\n";
        return 1;
    }
    std::string line = "nxt-sim: socket " + server->socketPath();
    if (options.server.pty) line += " pty " + server->ptyPath();
    std::cout << line << std::endl;

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server->stop();
    return 0;
}
