// SPDX-License-Identifier: GPL-3.0-or-later
// "NXT wählen …" through the real window against a class set of simulated bricks: the dialog
// lists them all, choosing each in turn connects to exactly that brick, the last choice is
// selected first, the passkey dialog pairs with a brick's own passkey (and "Merken" keeps it)
// and warns of a passkey file others may read, and a brick another program holds is listed
// "belegt".
#include <sys/stat.h>

#include <cstdlib>

#include "app/brick_chooser.h"
#include "app_session.h"
#include "support/file_bytes.h"

namespace {

using ui::testing::Answer;
using ui::testing::ChoiceDialogTexts;
using ui::testing::MessageBoxTexts;

nxtsim::BrickConfig classBrick(const std::string& name, uint8_t lastAddressByte,
                               nxtsim::Attachment attachment, const std::string& passkey = "6093") {
    nxtsim::BrickConfig config;
    config.name = name;
    config.btAddress = {0x00, 0x16, 0x53, 0x4B, 0x4C, lastAddressByte};
    config.attachment = attachment;
    config.passkey = passkey;
    return config;
}

class BrickChooser : public AppSession {
protected:
    void SetUp() override {
        AppSession::SetUp();
        ui::testing::setSettingsFolder(configDir_.path());
    }
    void TearDown() override {
        AppSession::TearDown();
        setBluetoothPasskey("6093");  // the link keeps a passkey taken with "Merken"
    }

    // Opens the dialog, waits until it lists `rowCount` rows, chooses the row holding `rowText`
    // (cancels with an empty one), answers a passkey dialog when `passkey` says how, and the
    // connection box. The dialog as it was answered, and the boxes.
    struct Outcome {
        ChoiceDialogTexts dialog;
        std::vector<ui::testing::PasskeyDialogTexts> passkeyDialogs;
        std::vector<MessageBoxTexts> boxes;
    };
    Outcome choose(int32_t rowCount, const std::string& rowText,
                   std::optional<std::pair<std::optional<std::string>, bool>> passkey = std::nullopt,
                   const std::string& picture = {}) {
        ui::testing::answerNextChoiceDialog(rowCount, rowText, !rowText.empty(), picture);
        if (passkey) ui::testing::answerNextPasskeyDialog(passkey->first, passkey->second, true);
        Outcome outcome;
        outcome.boxes = boxesShownBy([this] { chooseMenuItem(menuItems::kChooseBrick); });
        const std::vector<ChoiceDialogTexts> dialogs = ui::testing::takeAnsweredChoiceDialogs();
        EXPECT_EQ(dialogs.size(), 1u);
        if (!dialogs.empty()) outcome.dialog = dialogs.front();
        outcome.passkeyDialogs = ui::testing::takeAnsweredPasskeyDialogs();
        return outcome;
    }
};

TEST_F(BrickChooser, ListsFourBricksAndConnectsToEachChosenOne) {
    addBrick(classBrick("Klasse 1", 0x01, nxtsim::Attachment::Usb));
    addBrick(classBrick("Klasse 2", 0x02, nxtsim::Attachment::Usb));
    addBrick(classBrick("Klasse 3", 0x03, nxtsim::Attachment::Bluetooth));
    addBrick(classBrick("Klasse 4", 0x04, nxtsim::Attachment::Bluetooth));
    const char* picture = std::getenv("QUARVEL_CHOOSER_PICTURE");
    // Written before the PC tree reads their folder, which it then shows whole.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(testsupport::writeFileBytes(pcDir_.file("mark" + std::to_string(i) + ".txt"),
                                                testsupport::patternBytes(100, i)));

    int previousRow = -1;
    for (int chosen : {2, 0, 3, 1}) {
        const std::string address = "00:16:53:4B:4C:0" + std::to_string(chosen + 1);
        const bool bluetooth = chosen >= 2;
        const Outcome outcome =
            choose(4, address,
                   bluetooth ? std::optional(std::pair(std::optional<std::string>(), false)) : std::nullopt,
                   picture && previousRow == 2 ? picture : "");
        EXPECT_EQ(outcome.dialog.title, "NXT w\xE4hlen");
        EXPECT_EQ(outcome.dialog.buttons, (std::vector<std::string>{"Verbinden", "Abbrechen"}));
        ASSERT_EQ(outcome.dialog.rows.size(), 4u);
        EXPECT_EQ(outcome.dialog.rows[0], "Klasse 1\nUSB1\n00:16:53:4B:4C:01\n");
        EXPECT_EQ(outcome.dialog.rows[1], "Klasse 2\nUSB2\n00:16:53:4B:4C:02\n");
        EXPECT_EQ(outcome.dialog.rows[2].substr(0, 22), "\nBTH\n00:16:53:4B:4C:03");
        EXPECT_EQ(outcome.dialog.rows[3].substr(0, 22), "\nBTH\n00:16:53:4B:4C:04");
        // The brick chosen last is selected first.
        EXPECT_EQ(outcome.dialog.selectedRow, previousRow);
        EXPECT_EQ(outcome.passkeyDialogs.size(), bluetooth ? 1u : 0u);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0].title, "Verbindung erfolgreich") << outcome.boxes[0].text;
        const std::string name = "Klasse " + std::to_string(chosen + 1);
        ASSERT_TRUE(waitUntil([&] {
            return ui::statusText(statusFields::kConnection) == "Verbunden mit " + name;
        })) << ui::statusText(statusFields::kConnection);

        // A file put there lands on that brick only.
        ASSERT_TRUE(selectPcPath(pcDir_.file("mark" + std::to_string(chosen) + ".txt")));
        const auto download = boxesShownBy([this] { click(widgets::kDownloadButton); });
        ASSERT_EQ(download.size(), 1u);
        EXPECT_EQ(download[0].text, "Download erfolgreich.");
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(bricks_[static_cast<size_t>(i)]
                          ->brick.file("mark" + std::to_string(chosen) + ".txt")
                          .has_value(),
                      i == chosen)
                << "brick " << i << " after choosing " << chosen;
        previousRow = chosen;
    }
    EXPECT_EQ(ui::settingText(kLastBrickSetting), "USB::SIM::0016534B4C02");
    // Where Qt keeps the user's settings for Quarvel: quarvel/quarvel.conf in the configuration folder.
    const std::vector<uint8_t> kept = testsupport::readFileBytes(configDir_.path() + "/quarvel/quarvel.conf");
    EXPECT_NE(std::string(kept.begin(), kept.end()).find("USB::SIM::0016534B4C02"), std::string::npos);
    // Cancelled, the dialog leaves the connection as it was.
    const Outcome cancelled = choose(4, "");
    EXPECT_EQ(cancelled.dialog.selectedRow, 1);
    EXPECT_TRUE(cancelled.boxes.empty());
    EXPECT_EQ(ui::statusText(statusFields::kConnection), "Verbunden mit Klasse 2");
}

TEST_F(BrickChooser, PairsWithThePasskeyTheUserTypesAndKeepsItWithMerken) {
    addBrick(classBrick("Klasse 5", 0x05, nxtsim::Attachment::Bluetooth, "1234"));
    const Outcome outcome =
        choose(1, "00:16:53:4B:4C:05", std::pair(std::optional<std::string>("1234"), true));
    ASSERT_EQ(outcome.passkeyDialogs.size(), 1u);
    EXPECT_EQ(outcome.passkeyDialogs[0].passkey, "6093");  // the one Quarvel would use
    EXPECT_EQ(outcome.passkeyDialogs[0].rememberCaption, "Merken");
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].title, "Verbindung erfolgreich") << outcome.boxes[0].text;
    EXPECT_TRUE(bricks_[0]->brick.paired());

    const std::string passkeyFile = configDir_.path() + "/quarvel/bluetooth-passkey";
    EXPECT_EQ(testsupport::readFileBytes(passkeyFile), (std::vector<uint8_t>{'1', '2', '3', '4', '\n'}));
    struct stat info {};
    ASSERT_EQ(stat(passkeyFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(bluetoothPasskey(), "1234");
}

// The passkey file is in place before start-up, when the link reads it.
class PasskeyFileMode : public BrickChooser, public testing::WithParamInterface<mode_t> {
protected:
    void SetUp() override {
        ASSERT_EQ(mkdir((configDir_.path() + "/quarvel").c_str(), 0700), 0);
        ASSERT_TRUE(testsupport::writeFileBytes(passkeyFile_, {'4', '7', '1', '1', '\n'}));
        ASSERT_EQ(chmod(passkeyFile_.c_str(), GetParam()), 0);
        BrickChooser::SetUp();
    }
    const std::string passkeyFile_ = configDir_.path() + "/quarvel/bluetooth-passkey";
};

// A file the group or others may read is still used, and the pairing dialog warns of it by name,
// never showing more of the passkey than its field; "Merken" writes it anew, private.
TEST_P(PasskeyFileMode, APasskeyFileOthersMayReadIsNamedInThePairingDialog) {
    addBrick(classBrick("Klasse 7", 0x07, nxtsim::Attachment::Bluetooth, "4711"));
    const Outcome outcome = choose(1, "00:16:53:4B:4C:07", std::pair(std::nullopt, true));
    ASSERT_EQ(outcome.passkeyDialogs.size(), 1u);
    const std::string& text = outcome.passkeyDialogs[0].text;
    EXPECT_EQ(outcome.passkeyDialogs[0].passkey, "4711");
    EXPECT_EQ(text.find("4711"), std::string::npos) << text;
    const std::string warning = "\nAchtung: die Passkey-Datei " + passkeyFile_ +
                                " k\xF6nnen auch andere Benutzer lesen. Sie mit \"chmod 600 " + passkeyFile_ +
                                "\" sch\xFCtzen";
    if ((GetParam() & 077) != 0) {
        EXPECT_NE(text.find(warning), std::string::npos) << text;
    } else {
        EXPECT_EQ(text.find("Achtung"), std::string::npos) << text;
    }
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].title, "Verbindung erfolgreich") << outcome.boxes[0].text;
    struct stat info {};
    ASSERT_EQ(stat(passkeyFile_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(bluetoothPasskeyFileReadableByOthers());
}

INSTANTIATE_TEST_SUITE_P(Modes, PasskeyFileMode, testing::Values(0640, 0604, 0600),
                         [](const testing::TestParamInfo<mode_t>& info) {
                             return "Mode0" + std::to_string(info.param >> 6) +
                                    std::to_string((info.param >> 3) & 7) + std::to_string(info.param & 7);
                         });

TEST_F(BrickChooser, ARefusedPasskeyIsNamedInTheBoxAndNotKept) {
    addBrick(classBrick("Klasse 6", 0x06, nxtsim::Attachment::Bluetooth, "4711"));
    const Outcome outcome =
        choose(1, "00:16:53:4B:4C:06", std::pair(std::optional<std::string>("1111"), false));
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].title, "Keine Verbindung");
    EXPECT_NE(outcome.boxes[0].text.find("Passkey 1111 abgelehnt"), std::string::npos)
        << outcome.boxes[0].text;
    EXPECT_NE(outcome.boxes[0].text.find("Merken"), std::string::npos) << outcome.boxes[0].text;
    EXPECT_FALSE(std::filesystem::exists(configDir_.path() + "/quarvel/bluetooth-passkey"));
    EXPECT_EQ(bluetoothPasskey(), "6093");
    EXPECT_EQ(currentBrickHandle.load(), 0);
}

// Cancelled, the passkey dialog tries nothing: no box, no pairing, the brick connected before stays.
TEST_F(BrickChooser, ACancelledPasskeyDialogTriesNothing) {
    addBrick(classBrick("Klasse 1", 0x01, nxtsim::Attachment::Usb));
    addBrick(classBrick("Klasse 8", 0x08, nxtsim::Attachment::Bluetooth));
    ASSERT_EQ(choose(2, "00:16:53:4B:4C:01").boxes.size(), 1u);
    const int32_t connected = currentBrickHandle.load();
    ASSERT_GT(connected, 0);
    ui::testing::answerNextChoiceDialog(2, "00:16:53:4B:4C:08", true);
    ui::testing::answerNextPasskeyDialog(std::nullopt, false, false);
    const auto boxes = boxesShownBy([this] { chooseMenuItem(menuItems::kChooseBrick); });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ui::testing::takeAnsweredPasskeyDialogs().size(), 1u);
    ui::testing::takeAnsweredChoiceDialogs();
    EXPECT_FALSE(bricks_[1]->brick.paired());
    EXPECT_EQ(currentBrickHandle.load(), connected);
}

TEST_F(BrickChooser, ABrickAnotherProgramHoldsIsBelegt) {
    addBrick(classBrick("Klasse 1", 0x01, nxtsim::Attachment::Usb));
    nxtsim::Brick held(classBrick("Klasse 2", 0x02, nxtsim::Attachment::Usb));
    nxtsim::ServerOptions options;
    options.runtimeDir = runtimeDir_.path();
    options.held = true;
    std::string error;
    const auto server = nxtsim::Server::start(held, options, &error);
    ASSERT_TRUE(server) << error;

    const Outcome outcome = choose(2, "00:16:53:4B:4C:02");
    ASSERT_EQ(outcome.dialog.rows.size(), 2u);
    EXPECT_EQ(outcome.dialog.rows[1], "\nUSB2\n00:16:53:4B:4C:02\nbelegt");
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].title, "Keine Verbindung");
    EXPECT_NE(outcome.boxes[0].text.find("belegt"), std::string::npos) << outcome.boxes[0].text;
}

}  // namespace
