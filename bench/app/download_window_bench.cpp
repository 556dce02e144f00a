// SPDX-License-Identifier: GPL-3.0-or-later
// A Download of 60000 bytes the way a user starts it, with the window standing (offscreen) and
// the status poller running, against a simulated Bluetooth brick with a brick's link timing
// (30 ms turnaround, 20000 bytes a second; nxt-sim --brick-timing): once streamed, once with the
// replied telegrams drivers long used (NXT_REPLIED_TRANSFERS=1), and once the same file through
// the link alone, without window or poller. Prints each time, the ratios, and whether the brick
// holds the file byte for byte.
//
//   build/bench/app/app_download_window_bench [BYTES] [--screenshot FILE]
//
// With --screenshot and a display (DISPLAY, QT_QPA_PLATFORM=xcb; an Xvfb will do), the window is
// saved as a PNG (through ImageMagick's import) when the streamed Download is half way.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/connection.h"
#include "app/lifecycle.h"
#include "app/file_commands.h"
#include "app/widget_ids.h"
#include "link/brick_link.h"
#include "sim_brick.h"
#include "sim_options.h"
#include "sim_server.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "ui/ui.h"
#include "ui/ui_testing.h"
#include "x11_probe.h"

namespace {

namespace fs = std::filesystem;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Saves the window once the progress shown has passed half way; the picture is taken at the next
// step, when the window has drawn the earlier one.
class HalfWayScreenshot {
public:
    explicit HalfWayScreenshot(std::string path) : path_(std::move(path)) {}
    void onProgress(int64_t done, int64_t total) {
        if (path_.empty() || taken_ || total <= 0) return;
        if (!armed_) {
            armed_ = done * 2 >= total;
            return;
        }
        taken_ = true;
        const char* displayName = std::getenv("DISPLAY");
        auto display = x11probe::Display::open(displayName != nullptr ? displayName : "");
        const auto window =
            display ? display->waitForWindow("Quarvel", std::chrono::milliseconds(0)) : std::nullopt;
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", window.value_or(0));
        const std::string command = "import -window " + std::string(id) + " '" + path_ + "'";
        saved_ = window && std::system(command.c_str()) == 0;
    }
    bool requestedAndFailed() const { return !path_.empty() && !saved_; }

private:
    std::string path_;
    bool armed_ = false, taken_ = false, saved_ = false;
};

int main(int argc, char** argv) {
    size_t bytes = 60000;
    std::string screenshotPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--screenshot" && i + 1 < argc) {
            screenshotPath = argv[++i];
        } else {
            bytes = std::stoul(arg);
        }
    }
    HalfWayScreenshot screenshot(screenshotPath);
    const testsupport::TempDir folder;
    const std::string& dir = folder.path();
    fs::create_directory(dir + "/sim");
    fs::permissions(dir + "/sim", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directory(dir + "/config");
    setenv("NXT_SIM_DIR", (dir + "/sim").c_str(), 1);
    setenv("NXT_RFCOMM_PREFIX", (dir + "/no-rfcomm").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string pcFile = dir + "/bench.rdt";
    const std::vector<uint8_t> data = testsupport::patternBytes(bytes);
    if (!testsupport::writeFileBytes(pcFile, data)) return 1;
    int result = 1;
    {
        nxtsim::BrickConfig config;
        config.attachment = nxtsim::Attachment::Bluetooth;
        nxtsim::applyBrickTiming(&config);
        config.passkey = bluetoothPasskey();
        nxtsim::Brick brick(config);
        nxtsim::ServerOptions options;
        options.runtimeDir = dir + "/sim";
        std::string error;
        std::unique_ptr<nxtsim::Server> server = nxtsim::Server::start(brick, options, &error);
        brick.addDemoFiles();
        // The program's own start-up (icons, texts, window, poller), its PC tree on this folder.
        setenv("HOME", dir.c_str(), 1);
        if (!server || startUp() != StartResult::Started) {
            std::fprintf(stderr, "no simulator or no window: %s\n", error.c_str());
            return 1;
        }
        ui::testing::answerNextMessageBox(ui::testing::Answer::Ok);
        connectionAttempt(-1);  // "Verbindung > Bluetooth", its box answered
        ui::testing::takeAnsweredMessageBoxes();
        if (currentBrickHandle.load() <= 0 ||
            !ui::testing::selectExplorerPath(widgets::kExplorerTree, pcFile)) {
            std::fprintf(stderr, "no simulated Bluetooth brick reached\n");
        } else {
            auto windowDownload = [&](bool replied) {
                if (replied) setenv("NXT_REPLIED_TRANSFERS", "1", 1);
                ui::testing::answerNextMessageBox(ui::testing::Answer::Ok, 600000);
                const auto start = std::chrono::steady_clock::now();
                downloadSelectedFile();
                const double seconds = secondsSince(start);
                unsetenv("NXT_REPLIED_TRANSFERS");
                const auto boxes = ui::testing::takeAnsweredMessageBoxes();
                const auto onBrick = brick.file("bench.rdt");
                const bool same = boxes.size() == 1 && boxes[0].text == "Download erfolgreich." && onBrick &&
                                  onBrick->data == data;
                return std::make_pair(seconds, same);
            };
            ui::testing::onProgressShown([&screenshot](const std::string&, int64_t done, int64_t total) {
                screenshot.onProgress(done, total);
            });
            const auto streamed = windowDownload(false);
            ui::testing::onProgressShown({});
            if (screenshot.requestedAndFailed()) std::fprintf(stderr, "the screenshot could not be taken\n");
            const auto replied = windowDownload(true);
            const auto start = std::chrono::steady_clock::now();
            const bool linkOk = downloadFile(currentBrickHandle.load(), pcFile, "bench.rdt") == 1;
            const double linkSeconds = secondsSince(start);
            std::printf(
                "bluetooth download %zu bytes with window and poller: streamed %.3f s, replied %.3f s, "
                "ratio %.3f\n",
                bytes, streamed.first, replied.first, streamed.first / replied.first);
            std::printf(
                "the same through the link alone (streamed): %.3f s; window and poller cost %.3f of it\n",
                linkSeconds, streamed.first / linkSeconds - 1.0);
            std::printf("same bytes on the brick: %s\n",
                        streamed.second && replied.second && linkOk ? "yes" : "NO");
            result = streamed.second && replied.second && linkOk ? 0 : 1;
        }
        shutDown();
    }
    return result;
}
