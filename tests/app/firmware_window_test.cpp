// SPDX-License-Identifier: GPL-3.0-or-later
// The window's firmware flow against nxt-sim itself, run as a program with its demo files: the
// question, the brick's files saved, the firmware written with its progress bar, the brick back
// and the saved files on it again byte for byte; a link dropped at page 500 and the second
// attempt on the brick that still ticks; a ticking brick offered the write by "Verbindung > USB";
// a file that is no firmware refused before anything is sent.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "app/firmware_update.h"
#include "app_session.h"
#include "link/brick_link.h"
#include "support/file_bytes.h"
#include "support/firmware_image.h"

extern char** environ;

namespace {

// nxt-sim as a child process serving in the test's runtime folder; killed (unplugged) at the end.
class NxtSimProgram {
public:
    NxtSimProgram(const std::string& runtimeDir, std::vector<std::string> extra) {
        std::vector<std::string> args = {NXT_SIM_PATH, "--demo", "--instant", "--dir", runtimeDir};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // It ends with the test, also when a sanitizer ends the test at once: left running,
            // it would hold the test's output pipe and the test runner would wait for it.
            if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(125);
            execve(NXT_SIM_PATH, argv.data(), environ);
            _exit(127);
        }
    }
    ~NxtSimProgram() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

class FirmwareWindow : public AppSession {
protected:
    void SetUp() override {
        // Before start-up, so that the window's PC tree shows this home, not the machine's.
        savedHome_ = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", home_.path().c_str(), 1);
        AppSession::SetUp();
        // What an earlier test of this process left answered is no part of this one.
        ui::testing::takeAnsweredOptionQuestions();
        ui::testing::takeAnsweredFileDialogs();
        image_ = testsupport::firmwareImageForTests(&imageSource_);
        ASSERT_TRUE(testsupport::writeFileBytes(home_.file("nxt_firmware.bin"), image_));
    }
    void TearDown() override {
        sim_.reset();
        AppSession::TearDown();
        setenv("HOME", savedHome_.c_str(), 1);
    }
    void startSim(std::vector<std::string> extra = {}) {
        sim_ = std::make_unique<NxtSimProgram>(runtimeDir_.path(), std::move(extra));
        ASSERT_TRUE(sim_->started());
        ASSERT_TRUE(waitUntil([this] { return !runtimeDir_.entries().empty(); }));
    }
    // The firmware item chosen, the file dialog answered with the image.
    void chooseFirmwareItem() {
        ui::testing::answerNextFileDialog(home_.file("nxt_firmware.bin"));
        chooseMenuItem(menuItems::kUpdateFirmware);
    }
    std::string picturePath(const std::string& name) {
        const char* dir = std::getenv("QUARVEL_FIRMWARE_PICTURES");
        return std::string(dir && *dir ? dir : home_.path().c_str()) + "/" + name;
    }

    TempDir home_;
    std::string savedHome_;
    std::vector<uint8_t> image_;
    std::string imageSource_;
    std::unique_ptr<NxtSimProgram> sim_;
};

// The demo files as they came back from the brick, and as the backup folder holds them.
std::map<std::string, std::vector<uint8_t>> filesIn(const std::string& folder) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = testsupport::readFileBytes(entry.path().string());
    return files;
}

TEST_F(FirmwareWindow, TheWholeFlowSavesWritesAndPutsTheFilesBack) {
    startSim();
    connectUsb();
    ui::testing::answerNextOptionQuestion(std::nullopt, true, picturePath("firmware-question.png"));
    std::vector<std::string> progressTexts;
    bool pictured = false;
    ui::testing::onProgressShown([&](const std::string& text, int64_t done, int64_t total) {
        progressTexts.push_back(text);
        if (!pictured && total == 1024 && done == 400)
            pictured = ui::testing::saveScreenPicture(picturePath("firmware-progress.png"));
    });
    ui::testing::answerNextMessageBox(ui::testing::Answer::Ok, 60000);
    chooseFirmwareItem();
    ui::testing::onProgressShown({});

    const auto files = ui::testing::takeAnsweredFileDialogs();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].title, "Firmware aktualisieren");
    // Debian's nxt-firmware folder when the package is there, else the home folder.
    EXPECT_EQ(files[0].folder, std::filesystem::is_directory("/usr/share/nxt-firmware")
                                   ? std::string("/usr/share/nxt-firmware")
                                   : std::filesystem::canonical(home_.path()).string());
    ASSERT_FALSE(files[0].filters.empty());
    EXPECT_EQ(files[0].filters[0], "NXT-Firmware (*.rfw *.bin)");
    const auto questions = ui::testing::takeAnsweredOptionQuestions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "Firmware und alle Dateien auf dem NXT werden gel\xF6scht.");
    EXPECT_EQ(questions[0].optionCaption, "Dateien vorher sichern");
    EXPECT_TRUE(questions[0].optionTicked);
    const auto boxes = ui::testing::takeAnsweredMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Die Firmware wurde geschrieben"), std::string::npos)
        << imageSource_ << ": " << boxes[0].text;
    EXPECT_NE(
        std::find(progressTexts.begin(), progressTexts.end(), "Firmware schreiben: Seite 1024 von 1024"),
        progressTexts.end());

    // The backup folder: ~/NXT-Sicherung/<name>-<date>/ with every demo file.
    const std::string parent = home_.file("NXT-Sicherung");
    ASSERT_TRUE(std::filesystem::is_directory(parent));
    const auto folders = std::vector<std::filesystem::directory_entry>(
        std::filesystem::directory_iterator(parent), std::filesystem::directory_iterator());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].path().filename().string().rfind("NXT-", 0), 0u);
    const auto saved = filesIn(folders[0].path().string());
    EXPECT_GT(saved.size(), 3u);

    // The brick is back and connected; its files are the saved ones again, byte for byte (the
    // settings file is the new firmware's own).
    ASSERT_GT(currentBrickHandle.load(), 0);
    ASSERT_TRUE(waitUntil([] { return ui::statusText(statusFields::kConnection).starts_with("Verbunden"); }));
    const std::string back = home_.file("back");
    std::filesystem::create_directory(back);
    for (const auto& [name, bytes] : saved) {
        ASSERT_EQ(uploadFile(currentBrickHandle.load(), name, back + "/" + name), 1) << name;
        if (name != "NVConfig.sys") {
            EXPECT_EQ(testsupport::readFileBytes(back + "/" + name), bytes) << name;
        }
    }
}

TEST_F(FirmwareWindow, ALinkDroppedAtPage500IsToldAndTheSecondAttemptSucceeds) {
    startSim({"--ticking", "--boot-drop-after-pages", "500"});
    ui::testing::answerNextMessageBox(ui::testing::Answer::Yes);  // the question for a ticking brick
    ui::testing::answerNextMessageBox(ui::testing::Answer::Ok, 60000);
    chooseFirmwareItem();
    auto boxes = ui::testing::takeAnsweredMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("Firmware und alle Dateien auf dem NXT werden gel\xF6scht."),
              std::string::npos);
    EXPECT_NE(boxes[1].text.find("Die Verbindung zum NXT ist abgebrochen."), std::string::npos)
        << boxes[1].text;
    EXPECT_NE(boxes[1].text.find("Abgebrochen bei: Firmware schreiben, Seite 500 von 1024."),
              std::string::npos)
        << boxes[1].text;
    EXPECT_NE(boxes[1].text.find("kann erneut beschrieben werden"), std::string::npos) << boxes[1].text;
    EXPECT_EQ(currentBrickHandle.load(), 0);

    ui::testing::answerNextMessageBox(ui::testing::Answer::Yes);
    ui::testing::answerNextMessageBox(ui::testing::Answer::Ok, 60000);
    chooseFirmwareItem();
    boxes = ui::testing::takeAnsweredMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].text.find("Die Firmware wurde geschrieben"), std::string::npos) << boxes[1].text;
    EXPECT_GT(currentBrickHandle.load(), 0);
}

TEST_F(FirmwareWindow, UsbFindingATickingBrickOffersTheWrite) {
    startSim({"--ticking"});
    ui::testing::answerNextMessageBox(ui::testing::Answer::Yes);  // offered in the connection's box
    ui::testing::answerNextFileDialog(home_.file("nxt_firmware.bin"));
    ui::testing::answerNextMessageBox(ui::testing::Answer::Yes);
    ui::testing::answerNextMessageBox(ui::testing::Answer::Ok, 60000);
    chooseMenuItem(menuItems::kUsb);
    const auto boxes = ui::testing::takeAnsweredMessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].title, "Keine Verbindung");
    EXPECT_NE(boxes[0].text.find("Firmware-Update-Modus"), std::string::npos);
    EXPECT_NE(boxes[0].text.find("Jetzt eine Firmware aufspielen?"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[2].text.find("Die Firmware wurde geschrieben"), std::string::npos) << boxes[2].text;
    EXPECT_GT(currentBrickHandle.load(), 0);
}

// BOOT is refused while a program runs: nothing is written and the brick stays connected.
TEST_F(FirmwareWindow, ARunningProgramKeepsTheBrickAsItIs) {
    startSim();
    connectUsb();
    const BrickHandle brick = currentBrickHandle.load();
    ASSERT_EQ(startProgram(brick, "Linienfolger.rxe"), 0);
    ASSERT_EQ(waitForProgramState(
                  brick, [](const CurrentProgram& now) { return now.status == 0; }, 5000)
                  .status,
              0);
    ui::testing::answerNextOptionQuestion(false, true);
    ui::testing::answerNextMessageBox(ui::testing::Answer::Ok);
    chooseFirmwareItem();
    const auto boxes = ui::testing::takeAnsweredMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Auf dem NXT l\xE4uft ein Programm"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("Es wurde nichts geschrieben; der NXT l\xE4uft weiter."), std::string::npos);
    EXPECT_EQ(currentBrickHandle.load(), brick);
    EXPECT_EQ(getCurrentProgramName(brick).status, 0) << "the brick still answers, its program running";
    EXPECT_FALSE(std::filesystem::exists(home_.file("NXT-Sicherung"))) << "not ticked: nothing saved";
}

TEST_F(FirmwareWindow, AFileThatIsNoFirmwareIsRefusedBeforeAnythingIsSent) {
    startSim();
    connectUsb();
    ASSERT_TRUE(testsupport::writeFileBytes(
        home_.file("bild.png"),
        {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I',  'H',  'D',  'R', 0,
         0,    0,   1,   0,   0,    0,    1,    8,    6, 0, 0, 0,  0x1F, 0x15, 0xC4, 0x89}));
    ui::testing::answerNextFileDialog(home_.file("bild.png"));
    ui::testing::answerNextMessageBox(ui::testing::Answer::Ok);
    chooseMenuItem(menuItems::kUpdateFirmware);
    const auto boxes = ui::testing::takeAnsweredMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("keine NXT-Firmware"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("Es wurde nichts an den NXT gesendet."), std::string::npos);
    EXPECT_TRUE(ui::testing::takeAnsweredOptionQuestions().empty()) << "no question before the check";
    EXPECT_TRUE(ui::statusText(statusFields::kConnection).starts_with("Verbunden"));
}

}  // namespace
