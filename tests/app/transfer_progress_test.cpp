// SPDX-License-Identifier: GPL-3.0-or-later
// What the window shows while a transfer or a refresh runs: its progress over the status bar,
// counting up to the whole file, gone again when the result box comes; the status poller only
// keeping the brick awake meanwhile; and a Download whose last WRITE the brick never took ending
// in the failure box.
#include "app_session.h"

#include "app/status_poller.h"
#include "support/file_bytes.h"

using testsupport::patternBytes;
using testsupport::writeFileBytes;

namespace {

struct Shown {
    std::string text;
    int64_t done, total;
};

class TransferProgress : public AppSession {
protected:
    // Runs the button's command and returns the progress it showed, and its boxes.
    std::vector<Shown> progressOf(ui::WidgetId button, std::vector<ui::testing::MessageBoxTexts>* boxes) {
        std::vector<Shown> shown;
        ui::testing::onProgressShown([&shown](const std::string& text, int64_t done, int64_t total) {
            shown.push_back({text, done, total});
        });
        *boxes = boxesShownBy([&] { click(button); });
        ui::testing::onProgressShown({});
        return shown;
    }
};

struct Direction {
    const char* name;
    ui::WidgetId button;
    const char* command;
    const char* successText;
};

// A failing case prints its name, not its bytes.
void PrintTo(const Direction& c, std::ostream* os) { *os << c.name; }

class EachDirection : public TransferProgress, public testing::WithParamInterface<Direction> {};

TEST_P(EachDirection, ProgressCountsUpToTheWholeFileAndGoesWithTheBox) {
    constexpr int64_t kBytes = 20000;
    SimulatedBrick& sim = addBrick();
    ASSERT_TRUE(sim.brick.addFile("up.rdt", patternBytes(kBytes)));
    connectUsb();
    ASSERT_TRUE(writeFileBytes(pcDir_.file("down.rdt"), patternBytes(kBytes)));
    if (GetParam().button == widgets::kDownloadButton) {
        ASSERT_TRUE(selectPcPath(pcDir_.file("down.rdt")));
    } else {
        click(widgets::kRefreshButton);
        ASSERT_TRUE(selectTreeItem("up.rdt"));
        ASSERT_TRUE(selectPcPath(pcDir_.path()));
    }
    std::vector<ui::testing::MessageBoxTexts> boxes;
    const std::vector<Shown> shown = progressOf(GetParam().button, &boxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, GetParam().successText);
    ASSERT_GE(shown.size(), 3u);  // the start, steps, the end
    EXPECT_EQ(shown.front().done, 0);
    EXPECT_EQ(shown.back().done, kBytes);
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].total, kBytes);
        if (i > 0) {
            EXPECT_GT(shown[i].done, shown[i - 1].done);
        }
    }
    EXPECT_EQ(shown.back().text, std::string(GetParam().command) + ": 20000 von 20000 Byte");
    EXPECT_FALSE(ui::testing::progressBarVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, EachDirection,
    testing::Values(Direction{"Download", widgets::kDownloadButton, "Download", "Download erfolgreich."},
                    Direction{"Upload", widgets::kUploadButton, "Upload", "Upload erfolgreich."}),
    [](const testing::TestParamInfo<Direction>& info) { return std::string(info.param.name); });

TEST_F(TransferProgress, RefreshCountsTheFilesItHasRead) {
    SimulatedBrick& sim = addBrick();
    for (const char* name : {"a.rso", "b.rxe", "c.txt"})
        ASSERT_TRUE(sim.brick.addFile(name, patternBytes(10)));
    connectUsb();
    std::vector<ui::testing::MessageBoxTexts> boxes;
    const std::vector<Shown> shown = progressOf(widgets::kRefreshButton, &boxes);
    EXPECT_TRUE(boxes.empty());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, "Aktualisieren: 4 Dateien");  // and the brick's settings file
    EXPECT_FALSE(ui::testing::progressBarVisible());
}

// The link drops at the file's last WRITE: the CLOSE never comes, the brick keeps nothing.
TEST_F(TransferProgress, ADownloadWhoseLastWriteTheBrickNeverTookShowsTheFailureBox) {
    constexpr size_t kBytes = 1000;  // 17 WRITEs, the last of 24 bytes
    nxtsim::BrickConfig config;
    config.dropLinkAfterWrittenBytes = kBytes - 1;
    SimulatedBrick& sim = addBrick(config);
    connectUsb();
    ASSERT_TRUE(writeFileBytes(pcDir_.file("cut.rdt"), patternBytes(kBytes)));
    ASSERT_TRUE(selectPcPath(pcDir_.file("cut.rdt")));
    std::vector<ui::testing::MessageBoxTexts> boxes;
    progressOf(widgets::kDownloadButton, &boxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Fehlgeschlagen");
    EXPECT_EQ(
        boxes[0].text,
        "Download fehlgeschlagen!\nDie Verbindung zum NXT ist abgebrochen. Kabel, Bluetooth und Batterie "
        "pr\xFC"
        "fen und neu verbinden.");
    EXPECT_FALSE(sim.brick.file("cut.rdt").has_value());
    EXPECT_TRUE(connectionLostBox().has_value());
}

// While a command holds the status passes, a pass sends the keep-alive and nothing else.
TEST_F(TransferProgress, HeldPassesOnlyKeepTheBrickAwake) {
    SimulatedBrick& sim = addBrick();
    connectUsb();
    stopStatusPollers();
    const std::atomic<bool> noStop{false};
    uint32_t before = sim.brick.telegramCount();
    {
        const StatusPassesHeld held;
        EXPECT_FALSE(collectPass(noStop).has_value());
        EXPECT_EQ(sim.brick.telegramCount() - before, 1u);
    }
    before = sim.brick.telegramCount();
    EXPECT_TRUE(collectPass(noStop).has_value());
    EXPECT_GT(sim.brick.telegramCount() - before, 1u);
}

}  // namespace
