// SPDX-License-Identifier: GPL-3.0-or-later
// The status poller running beside the event loop's own work on the same brick: a long transfer,
// refreshes, a connection made while a pass was looking at the old brick, and shut-down while a
// pass is in flight. Under ThreadSanitizer these show whether the threads share anything
// unguarded.
#include "app_session.h"

#include <atomic>
#include <memory>

#include "app/content_view.h"
#include "app/quit.h"
#include "app/status_poller.h"
#include "support/file_bytes.h"

using testsupport::patternBytes;
using testsupport::readFileBytes;
using testsupport::writeFileBytes;

namespace {

TEST_F(AppSession, PassesDuringATransferLeaveTheFileIntactAndTheBrickConnected) {
    nxtsim::BrickConfig config;
    config.latencyMicroseconds = 1000;  // stretches the transfer over several passes
    SimulatedBrick& sim = addBrick(config);
    connectUsb();
    const std::vector<uint8_t> content = patternBytes(40000);
    ASSERT_TRUE(writeFileBytes(pcDir_.file("big.rdt"), content));
    ASSERT_TRUE(selectPcPath(pcDir_.file("big.rdt")));
    const auto boxes = boxesShownBy([&] { click(widgets::kDownloadButton); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Download erfolgreich.");
    ASSERT_TRUE(sim.brick.file("big.rdt").has_value());
    EXPECT_EQ(sim.brick.file("big.rdt")->data, content);

    // And back: the brick file uploaded over the PC file's old place.
    click(widgets::kRefreshButton);
    ASSERT_TRUE(selectTreeItem("big.rdt"));
    std::filesystem::remove(pcDir_.file("big.rdt"));
    ASSERT_TRUE(selectPcPath(pcDir_.path()));
    const auto uploadBoxes = boxesShownBy([&] { click(widgets::kUploadButton); });
    ASSERT_EQ(uploadBoxes.size(), 1u);
    EXPECT_EQ(uploadBoxes[0].text, "Upload erfolgreich.");
    EXPECT_EQ(readFileBytes(pcDir_.file("big.rdt")), content);
    EXPECT_GT(currentBrickHandle.load(), 0);
    EXPECT_TRUE(waitUntil([] { return ui::statusText(statusFields::kConnection) == "Verbunden mit NXT"; }));
}

TEST_F(AppSession, RefreshesBesideThePollerGiveTheWholeTreeEachTime) {
    nxtsim::BrickConfig config;
    config.latencyMicroseconds = 200;
    SimulatedBrick& sim = addBrick(config);
    std::vector<std::string> expected = {"0 Sounds"};
    for (int i = 0; i < 40; ++i) {
        const std::string name = "s" + std::to_string(i) + ".rso";
        ASSERT_TRUE(sim.brick.addFile(name, {0x01}));
        expected.insert(expected.begin() + 1, "1 " + name);  // the brick lists the newest first
    }
    expected.insert(expected.end(), {"0 Programme", "1 NVConfig.sys"});
    connectUsb();
    for (int round = 0; round < 5; ++round) {
        click(widgets::kRefreshButton);
        EXPECT_EQ(treeItems(), expected);
        // Let the pollers' posted work in between the refreshes.
        ui::testing::processEventsUntil([] { return false; }, 150);
        EXPECT_EQ(treeItems(), expected);
    }
}

TEST_F(AppSession, AStaleDisconnectedUpdateDoesNotEmptyANewConnection) {
    SimulatedBrick& sim = addBrick();
    sim.brick.addFile("keep.rso", {0x01});
    connectUsb();
    const BrickHandle connected = currentBrickHandle.load();
    // What a pass that looked while no brick was current would hand over, arriving late.
    PassReport stale;
    stale.handle = 0;
    ui::post([stale] { applyPassReport(stale); });
    ui::testing::processEvents();
    EXPECT_EQ(currentBrickHandle.load(), connected);
    EXPECT_EQ(treeItems(),
              (std::vector<std::string>{"0 Sounds", "1 keep.rso", "0 Programme", "1 NVConfig.sys"}));
    EXPECT_TRUE(ui::statusText(statusFields::kConnection).starts_with("Verbunden"));
}

TEST_F(AppSession, APassDropsOnlyTheHandleItFoundLost) {
    addBrick();
    connectUsb();
    stopStatusPollers();
    const BrickHandle connected = currentBrickHandle.load();
    const std::atomic<bool> noStop{false};

    // A brick that answers is kept.
    std::optional<PassReport> report = collectPass(noStop);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->handle, connected);
    EXPECT_EQ(currentBrickHandle.load(), connected);
    EXPECT_EQ(report->connectionText, "Verbunden mit NXT");

    // A handle the driver does not know fails its battery reading and is dropped.
    currentBrickHandle.store(connected + 1000);
    report = collectPass(noStop);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->handle, 0);
    EXPECT_EQ(currentBrickHandle.load(), 0);

    // A pass asked to stop gives up without a report.
    currentBrickHandle.store(connected);
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(collectPass(stop).has_value());
    EXPECT_EQ(currentBrickHandle.load(), connected);
}

// A connection made while a pass reads the battery of the brick it then finds lost: the pass
// drops only the handle it tested, never the new one. The new handle is stored from the brick's
// own thread after it has taken the battery telegram and before its reply leaves, so the store
// always falls between the pass's read of the handle and its drop.
TEST_F(AppSession, APassThatFindsItsBrickLostKeepsAHandleStoredMeanwhile) {
    // Shared with the brick's thread, which outlives this body until the fixture's tear-down.
    struct StoreOnTelegram {
        std::atomic<uint32_t> seen{0};
        std::atomic<uint32_t> storeAt{0};
        std::atomic<BrickHandle> handle{0};
    };
    const auto interposer = std::make_shared<StoreOnTelegram>();
    SimulatedBrick& sim = addBrick({}, [interposer] {
        if (++interposer->seen == interposer->storeAt.load())
            currentBrickHandle.store(interposer->handle.load());
    });
    connectUsb();
    stopStatusPollers();
    const BrickHandle connected = currentBrickHandle.load();
    sim.brick.setBatteryMillivolts(0);  // a battery reading below 1 mV counts as the brick lost
    interposer->handle.store(connected + 1000);
    interposer->storeAt.store(interposer->seen.load() +
                              2);  // the pass's keep-alive, then its battery reading

    const std::atomic<bool> noStop{false};
    collectPass(noStop);
    ASSERT_GE(interposer->seen.load(), interposer->storeAt.load()) << "the pass never read the battery";
    EXPECT_EQ(currentBrickHandle.load(), connected + 1000);
}

TEST_F(AppSession, TheCloseBoxDuringAPassEndsTheProgramWithThePollersJoined) {
    nxtsim::BrickConfig config;
    config.latencyMicroseconds = 20000;  // a pass takes about a quarter of a second
    SimulatedBrick& sim = addBrick(config);
    connectUsb();
    // Wait for the long-running poller to be in the middle of a pass.
    const uint32_t seen = sim.brick.telegramCount();
    ASSERT_TRUE(waitUntil([&] { return sim.brick.telegramCount() > seen + 2; }));
    ASSERT_TRUE(ui::testing::requestClose());
    runEventLoop();
    EXPECT_EQ(quitFlag.load(), 1);
    ASSERT_GT(runningStatusPollers(), 0);
    shutDown();
    // The pass in flight has ended: it cannot outlive the driver it was talking to.
    EXPECT_EQ(runningStatusPollers(), 0);
    started_ = false;
}

}  // namespace
