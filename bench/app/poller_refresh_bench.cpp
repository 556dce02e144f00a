// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the status poller's connected pass and of a content refresh, against a simulated brick
// served in this process: the pass at 0 and at 1 ms per telegram, with its exchange count
// (telegrams the brick received per pass), and a refresh of a brick holding 100 files through
// the real window on Qt's offscreen platform.
//
//   build/bench/app/app_poller_refresh_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/content_view.h"
#include "app/interface_texts.h"
#include "app/main_window.h"
#include "app/status_poller.h"
#include "link/brick_link.h"
#include "sim_brick.h"
#include "sim_server.h"
#include "ui/ui.h"

namespace {

// A brick in a temporary runtime folder, the link started and connected to it, and the main
// window standing (its check box 41 ticked, so a pass reads the sensors too). No poller runs.
class ConnectedWindow {
public:
    explicit ConnectedWindow(uint32_t latencyMicroseconds, int fileCount) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        runtimeDir_ = pattern;
        nxtsim::BrickConfig config;
        config.latencyMicroseconds = latencyMicroseconds;
        brick_ = std::make_unique<nxtsim::Brick>(config);
        for (int i = 0; i < fileCount; ++i) {
            const char* extensions[] = {".rso", ".rxe", ".ric", ".rdt", ".txt"};
            brick_->addFile("file" + std::to_string(i) + extensions[i % 5], {0x01, 0x02});
        }
        nxtsim::ServerOptions options;
        options.runtimeDir = runtimeDir_;
        std::string error;
        server_ = nxtsim::Server::start(*brick_, options, &error);
        setenv("NXT_SIM_DIR", runtimeDir_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ui::initToolkit();
        startLink();
        buildMainWindow();
        currentBrickHandle.store(connectBrick(kNxtBrickKind, 0));
    }
    ~ConnectedWindow() {
        stopLink();
        ui::shutdownToolkit();
        server_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir_, ignored);
        unsetenv("NXT_SIM_DIR");
    }
    bool connected() const { return server_ != nullptr && currentBrickHandle.load() > 0; }
    const nxtsim::Brick& brick() const { return *brick_; }

private:
    std::string runtimeDir_;
    std::unique_ptr<nxtsim::Brick> brick_;
    std::unique_ptr<nxtsim::Server> server_;
};

void BM_ConnectedPollerPass(benchmark::State& state) {
    ConnectedWindow window(static_cast<uint32_t>(state.range(0)), 0);
    if (!window.connected()) {
        state.SkipWithError("no simulated brick");
        return;
    }
    const std::atomic<bool> noStop{false};
    const uint32_t telegramsBefore = window.brick().telegramCount();
    for (auto _ : state) {
        std::optional<PassReport> report = collectPass(noStop);
        benchmark::DoNotOptimize(report);
        if (!report || report->handle <= 0) {
            state.SkipWithError("the pass lost the brick");
            return;
        }
    }
    state.counters["exchanges"] =
        benchmark::Counter(static_cast<double>(window.brick().telegramCount() - telegramsBefore) /
                           static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ConnectedPollerPass)->ArgName("latency_us")->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RefreshHundredFiles(benchmark::State& state) {
    ConnectedWindow window(0, 100);
    if (!window.connected()) {
        state.SkipWithError("no simulated brick");
        return;
    }
    const uint32_t telegramsBefore = window.brick().telegramCount();
    for (auto _ : state) {
        refreshBrickContent();
    }
    state.counters["exchanges"] =
        benchmark::Counter(static_cast<double>(window.brick().telegramCount() - telegramsBefore) /
                           static_cast<double>(state.iterations()));
    state.counters["tree_items"] = ui::itemCount(5);
}
BENCHMARK(BM_RefreshHundredFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
