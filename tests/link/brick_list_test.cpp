// SPDX-License-Identifier: GPL-3.0-or-later
// The brick list over the real driver and a class set of simulated bricks (two on USB, two over
// Bluetooth, each with its own name and address): what each entry tells, and connecting to each
// entry in turn reaches exactly that brick.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "brick_link.h"
#include "nxt_driver.h"
#include "sim_brick.h"
#include "sim_server.h"
#include "support/temp_dir.h"

namespace {

nxtsim::BrickConfig classBrick(const std::string& name, uint8_t lastAddressByte,
                               nxtsim::Attachment attachment) {
    nxtsim::BrickConfig config;
    config.name = name;
    config.btAddress = {0x00, 0x16, 0x53, 0x4B, 0x4C, lastAddressByte};
    config.attachment = attachment;
    config.passkey = "6093";  // the link's default passkey
    return config;
}

class ClassSet : public testing::Test {
protected:
    void SetUp() override {
        setenv("NXT_SIM_DIR", runtimeDir_.path().c_str(), 1);
        setenv("NXT_RFCOMM_PREFIX", (runtimeDir_.path() + "/no-rfcomm").c_str(), 1);
        startLink();
    }
    void TearDown() override {
        stopLink();
        servers_.clear();
        unsetenv("NXT_SIM_DIR");
        unsetenv("NXT_RFCOMM_PREFIX");
    }
    nxtsim::Brick& serve(nxtsim::BrickConfig config, bool held = false) {
        bricks_.push_back(std::make_unique<nxtsim::Brick>(std::move(config)));
        nxtsim::ServerOptions options;
        options.runtimeDir = runtimeDir_.path();
        options.held = held;
        std::string error;
        servers_.push_back(nxtsim::Server::start(*bricks_.back(), options, &error));
        EXPECT_NE(servers_.back(), nullptr) << error;
        return *bricks_.back();
    }
    void serveFour() {
        serve(classBrick("Klasse 1", 0x01, nxtsim::Attachment::Usb));
        serve(classBrick("Klasse 2", 0x02, nxtsim::Attachment::Usb));
        serve(classBrick("Klasse 3", 0x03, nxtsim::Attachment::Bluetooth));
        serve(classBrick("Klasse 4", 0x04, nxtsim::Attachment::Bluetooth));
    }

    testsupport::TempDir runtimeDir_;
    std::vector<std::unique_ptr<nxtsim::Brick>> bricks_;
    std::vector<std::unique_ptr<nxtsim::Server>> servers_;
};

TEST_F(ClassSet, EachEntryTellsAttachmentAddressNameAndPairing) {
    serveFour();
    const std::vector<BrickEntry> entries = listBricks({true, 100, true});
    ASSERT_EQ(entries.size(), 4u);
    const struct {
        const char *resource, *attachment, *address, *name;
    } expected[] = {
        {"USB::SIM::0016534B4C01", "USB1", "00:16:53:4B:4C:01", "Klasse 1"},
        {"USB::SIM::0016534B4C02", "USB2", "00:16:53:4B:4C:02", "Klasse 2"},
        // A Bluetooth brick is not opened for its name: that would need pairing.
        {"BTH::SIM::0016534B4C03", "BTH", "00:16:53:4B:4C:03", ""},
        {"BTH::SIM::0016534B4C04", "BTH", "00:16:53:4B:4C:04", ""},
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].resourceName, expected[i].resource);
        EXPECT_EQ(entries[i].attachment, expected[i].attachment) << expected[i].resource;
        EXPECT_EQ(entries[i].address, expected[i].address) << expected[i].resource;
        EXPECT_EQ(entries[i].name, expected[i].name) << expected[i].resource;
        EXPECT_TRUE(entries[i].simulated);
        EXPECT_FALSE(entries[i].paired);
        EXPECT_FALSE(entries[i].busy);
    }

    // Once paired, the list says so.
    ASSERT_GT(connectEntry(entries[3]).brick, 0);
    const std::vector<BrickEntry> again = listBricks({true, 100, false});
    ASSERT_EQ(again.size(), 4u);
    EXPECT_FALSE(again[2].paired);
    EXPECT_TRUE(again[3].paired);
}

// Every entry in turn: the brick connected is the one of the entry, whatever was connected
// before, and what is sent reaches that brick only.
TEST_F(ClassSet, ConnectingToAnEntryReachesExactlyThatBrick) {
    serveFour();
    const std::vector<BrickEntry> entries = listBricks({true, 100, false});
    ASSERT_EQ(entries.size(), 4u);
    for (size_t chosen : {3u, 1u, 2u, 0u}) {
        const ConnectOutcome outcome = connectEntry(entries[chosen]);
        ASSERT_GT(outcome.brick, 0) << entries[chosen].resourceName << ": " << outcome.failure;
        EXPECT_EQ(getBrickName(outcome.brick), bricks_[chosen]->name()) << entries[chosen].resourceName;
        ASSERT_EQ(playTone(outcome.brick, 440 + 10 * static_cast<int>(chosen), 10), 0);
    }
    for (size_t i = 0; i < bricks_.size(); ++i) {
        const std::vector<nxtsim::ToneEvent> tones = bricks_[i]->toneLog();
        ASSERT_EQ(tones.size(), 1u) << bricks_[i]->name();
        EXPECT_EQ(tones[0].frequencyHz, 440 + 10 * i) << bricks_[i]->name();
    }
}

// The same by bare resource name, as a command line gives it: the second of two Bluetooth
// bricks is the second one, not the first of its kind.
TEST_F(ClassSet, TheSecondBluetoothBrickByItsResourceName) {
    serve(classBrick("Klasse 3", 0x03, nxtsim::Attachment::Bluetooth));
    serve(classBrick("Klasse 4", 0x04, nxtsim::Attachment::Bluetooth));
    const ConnectOutcome outcome = connectResourceName("BTH::SIM::0016534B4C04");
    ASSERT_GT(outcome.brick, 0) << outcome.failure;
    EXPECT_EQ(getBrickName(outcome.brick), "Klasse 4");
    EXPECT_FALSE(bricks_[0]->paired());
}

TEST_F(ClassSet, ABrickAnotherProgramHoldsIsListedBusyAndNotOpened) {
    serve(classBrick("Klasse 1", 0x01, nxtsim::Attachment::Usb));
    serve(classBrick("Klasse 2", 0x02, nxtsim::Attachment::Usb), true);
    const std::vector<BrickEntry> entries = listBricks({false, 0, true});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].busy);
    EXPECT_TRUE(entries[1].busy);
    EXPECT_EQ(entries[1].name, "");  // it could not be read
    EXPECT_EQ(entries[1].address, "00:16:53:4B:4C:02");
    const ConnectOutcome outcome = connectEntry(entries[1]);
    EXPECT_EQ(outcome.brick, 0);
    EXPECT_EQ(connectFailureOf(outcome.failure), ConnectFailure::Busy);
}

// Reading the list while a brick is connected keeps that connection.
TEST_F(ClassSet, ListingKeepsTheConnectedBrick) {
    serveFour();
    const ConnectOutcome connected = connectResourceName("USB::SIM::0016534B4C02");
    ASSERT_GT(connected.brick, 0);
    const std::vector<BrickEntry> entries = listBricks({false, 0, true});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name, "Klasse 2");
    EXPECT_EQ(getBrickName(connected.brick), "Klasse 2");
}

}  // namespace
