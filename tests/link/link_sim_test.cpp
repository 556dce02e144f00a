// SPDX-License-Identifier: GPL-3.0-or-later
// The link over the real driver and a simulated brick served from a temporary runtime folder:
// direct commands as the brick carries them out, brick information, searches, and whole-file
// transfers including the mended faults and a brick lost in the middle of a transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "brick_link.h"
#include "nxt_driver.h"
#include "sim_brick.h"
#include "sim_server.h"
#include "support/file_bytes.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "served_sim_brick.h"

using testsupport::TempDir;
using testsupport::patternBytes;
using testsupport::readFileBytes;
using testsupport::waitUntil;
using testsupport::writeFileBytes;

namespace {

using namespace std::chrono_literals;

nxtsim::BrickConfig defaultConfig() {
    nxtsim::BrickConfig config;
    config.name = "Quarv\xE4l";
    config.batteryMillivolts = 7654;
    config.protocolMajor = 1;
    config.protocolMinor = 124;
    config.firmwareMajor = 1;
    config.firmwareMinor = 29;
    return config;
}

// One simulated USB brick in its own runtime folder, the link started and connected to it.
class SimLink : public testing::Test, public ServedSimBrick {
protected:
    void start(const nxtsim::BrickConfig& config = defaultConfig()) { ServedSimBrick::start(config); }
    void TearDown() override { stop(); }
};

TEST_F(SimLink, BrickInformationComesFromTheBrick) {
    start();
    EXPECT_EQ(getBrickName(brickHandle_), "Quarv\xE4l");
    EXPECT_EQ(getVersionText(brickHandle_), "01.1240 / 01.029");
    EXPECT_EQ(getFreeFlash(brickHandle_), static_cast<int32_t>(brick_->freeFlashBytes()));
    EXPECT_EQ(getBatteryLevel(brickHandle_), 7654);
    EXPECT_EQ(keepAlive(brickHandle_), 0);
}

size_t openDescriptorCount() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator()));
}

// Connecting again is what the program does after every lost brick; each connect searches anew
// (with libusb, where this machine has it) and keeps its search, as the link's callers do.
TEST_F(SimLink, TwoThousandConnectsKeepTheDescriptorCount) {
    start();
    ASSERT_EQ(keepAlive(brickHandle_), 0);  // the simulator has taken the connection by now
    const size_t before = openDescriptorCount();
    for (int attempt = 0; attempt < 2000; ++attempt) ASSERT_GT(connectBrick(6, 0), 0);
    const size_t after = openDescriptorCount();
    RecordProperty("descriptorsBefore", static_cast<int>(before));
    RecordProperty("descriptorsAfter", static_cast<int>(after));
    EXPECT_EQ(after, before);
}

TEST_F(SimLink, TonesAndSoundFilesReachTheBrickAsGiven) {
    start();
    ASSERT_TRUE(brick_->addFile("Woops.rso", patternBytes(100)));
    ASSERT_TRUE(brick_->addFile("ABCDEFGHIJKLMNO.rso", patternBytes(100)));
    EXPECT_EQ(playTone(brickHandle_, 70000, 300), 0);
    EXPECT_EQ(playTone(brickHandle_, 440, 65536 + 20), 0);
    EXPECT_EQ(playSoundFile(brickHandle_, "Woops.rso", 0), 0);
    EXPECT_EQ(playSoundFile(brickHandle_, "ABCDEFGHIJKLMNO.rso", 256), 0);
    EXPECT_EQ(playSoundFile(brickHandle_, "Woops.rso", 1), 0);
    EXPECT_EQ(playSoundFile(brickHandle_, "ABCDEFGHIJKLMNOP.rso", 0), -1);  // 20 characters

    const auto tones = brick_->toneLog();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].frequencyHz, 4464);
    EXPECT_EQ(tones[0].durationMs, 300);
    EXPECT_EQ(tones[1].frequencyHz, 440);
    EXPECT_EQ(tones[1].durationMs, 20);
    const auto sounds = brick_->soundLog();
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0].fileName, "Woops.rso");
    EXPECT_FALSE(sounds[0].loop);
    EXPECT_EQ(sounds[1].fileName, "ABCDEFGHIJKLMNO.rso");
    EXPECT_FALSE(sounds[1].loop);
    EXPECT_TRUE(sounds[2].loop);
}

TEST_F(SimLink, MotorCommandsSetTheOutputsState) {
    start();
    EXPECT_EQ(setMotorPower(brickHandle_, 1, -100), 0);
    nxtsim::OutputState b = brick_->output(1);
    EXPECT_EQ(b.power, -100);
    EXPECT_EQ(b.mode, 0);  // left as the brick reported it
    EXPECT_EQ(b.runState, 0);
    EXPECT_EQ(getMotorPower(brickHandle_, 1), -100);

    EXPECT_EQ(setMotorPower(brickHandle_, 2, 75), 0);
    EXPECT_EQ(runMotor(brickHandle_, 2), 0);
    nxtsim::OutputState c = brick_->output(2);
    EXPECT_EQ(c.power, 75);
    EXPECT_EQ(c.mode, 0x03);
    EXPECT_EQ(c.regulationMode, 0);
    EXPECT_EQ(c.runState, 0x20);
    // Power set afterwards keeps the running state the brick reports.
    EXPECT_EQ(setMotorPower(brickHandle_, 2, 30), 0);
    c = brick_->output(2);
    EXPECT_EQ(c.power, 30);
    EXPECT_EQ(c.mode, 0x03);
    EXPECT_EQ(c.runState, 0x20);

    EXPECT_EQ(stopMotor(brickHandle_, 2, 0), 0);
    c = brick_->output(2);
    EXPECT_EQ(c.power, 0);
    EXPECT_EQ(c.mode, 0x03);
    EXPECT_EQ(c.regulationMode, 1);
    EXPECT_EQ(c.runState, 0x20);
    EXPECT_EQ(stopMotor(brickHandle_, 2, 2), 0);
    c = brick_->output(2);
    EXPECT_EQ(c.mode, 0x00);
    EXPECT_EQ(c.regulationMode, 0);
    EXPECT_EQ(c.runState, 0x00);
    EXPECT_EQ(brick_->output(0).power, 0);  // untouched
}

// The brick's clock stands still but for one step past the sensors' settling time, so the link's
// reading and the brick's own answer are the same.
TEST_F(SimLink, SensorValueIsTheScaledValueTheBrickReports) {
    nxtsim::BrickConfig config = defaultConfig();
    auto now = std::make_shared<std::atomic<std::chrono::steady_clock::time_point>>(
        std::chrono::steady_clock::now());
    config.clock = [now] { return now->load(); };
    start(config);
    const auto brickScaledValue = [this](uint8_t port) {
        const std::vector<uint8_t> getInputValues = {0x00, 0x07, port};
        const auto reply = brick_->handleTelegram(getInputValues);
        EXPECT_TRUE(reply.has_value() && reply->size() == 16);
        return static_cast<int16_t>(reply->at(12) | (reply->at(13) << 8));
    };
    // Light sensor, active, percent of full scale; sound sensor dB, raw mode; touch, boolean.
    const std::vector<std::vector<uint8_t>> inputModes = {
        {0x80, 0x05, 0, 0x05, 0x80}, {0x80, 0x05, 1, 0x07, 0x00}, {0x80, 0x05, 3, 0x01, 0x20}};
    for (const auto& setInputMode : inputModes) brick_->handleTelegram(setInputMode);
    now->store(now->load() + 1234ms);
    for (uint8_t port = 0; port < 4; ++port) {
        EXPECT_EQ(getSensorValue(brickHandle_, port), brickScaledValue(port)) << int{port};
    }
    EXPECT_GE(getSensorValue(brickHandle_, 1), 100);  // a raw reading: 100 at the least
    // Port 4 does not exist: the brick's error status is no failure, the field is read all the same.
    EXPECT_EQ(getSensorValue(brickHandle_, 4), 0);
}

TEST_F(SimLink, ProgramsStartAndStopOnTheBrick) {
    start();
    ASSERT_TRUE(brick_->addFile("Demo.rxe", testsupport::programBytes(40)));
    ASSERT_TRUE(brick_->addFile("Notes.txt", patternBytes(40)));
    EXPECT_EQ(getCurrentProgramName(brickHandle_).status, kNoActiveProgram);
    EXPECT_EQ(stopProgram(brickHandle_), kNoActiveProgram);
    EXPECT_EQ(startProgram(brickHandle_, "Missing.rxe"), 0xC0);
    EXPECT_FALSE(brick_->runningProgram().has_value());
    EXPECT_EQ(startProgram(brickHandle_, "Notes.txt"), 0);  // accepted, but no program runs
    EXPECT_FALSE(brick_->runningProgram().has_value());

    EXPECT_EQ(startProgram(brickHandle_, "Demo.rxe"), 0);
    ASSERT_TRUE(waitUntil([this] { return getCurrentProgramName(brickHandle_).status == 0; }));
    const CurrentProgram running = getCurrentProgramName(brickHandle_);
    EXPECT_EQ(running.fileName, "Demo.rxe");
    EXPECT_EQ(brick_->runningProgram(), "Demo.rxe");

    EXPECT_EQ(stopProgram(brickHandle_), 0);
    EXPECT_FALSE(brick_->runningProgram().has_value());
    const CurrentProgram stopped = getCurrentProgramName(brickHandle_);
    EXPECT_EQ(stopped.status, kNoActiveProgram);
    EXPECT_EQ(stopped.fileName, "");
}

// A program runs, a second start of a program is asked, and the program ends while a Download
// runs beside it. Sent to the brick, that START PROGRAM lets go of the program's file handle, the
// Download's file gets the number, and the program's end closes it: the file is lost. The link
// sends no START PROGRAM while a program runs, and the Download keeps its file.
TEST_F(SimLink, ADownloadBesideAProgramStartedTwiceKeepsItsFile) {
    start();
    ASSERT_TRUE(brick_->addFile("Demo.rxe", testsupport::programBytes(40)));
    ASSERT_TRUE(brick_->addFile("Other.rxe", testsupport::programBytes(40)));
    const std::vector<uint8_t> data = patternBytes(20000);
    const std::string pcPath = pcDir_.path() + "/big.bin";
    ASSERT_TRUE(writeFileBytes(pcPath, data));
    for (const bool throughTheLink : {false, true}) {
        SCOPED_TRACE(throughTheLink ? "started through the link" : "START PROGRAM sent as it is");
        ASSERT_EQ(startProgram(brickHandle_, "Demo.rxe"), 0);
        ASSERT_TRUE(waitUntil([this] { return brick_->runningProgram().has_value(); }));
        if (throughTheLink) {
            EXPECT_EQ(startProgram(brickHandle_, "Other.rxe"), kAProgramRuns);
        } else {
            uint8_t command[21] = {0x00, 'O', 't', 'h', 'e', 'r', '.', 'r', 'x', 'e'};
            uint8_t reply[2] = {};
            int32_t status = 0;
            nFANTOM100_iNXT_sendDirectCommand(brickHandle_, 1, command, sizeof command, reply, sizeof reply,
                                              &status);
            ASSERT_EQ(status, 0);
            ASSERT_EQ(reply[1], 0x00);
        }
        EXPECT_EQ(brick_->runningProgram(), "Demo.rxe") << "the old program runs on";
        bool stopped = false;
        const int32_t done = downloadFile(brickHandle_, pcPath, "big.bin", [&](int64_t doneBytes, int64_t) {
            if (stopped || doneBytes == 0) return;
            stopped = true;
            EXPECT_EQ(stopProgram(brickHandle_), 0);
        });
        EXPECT_TRUE(stopped);
        EXPECT_EQ(done == 1, throughTheLink);
        const auto onBrick = brick_->file("big.bin");
        ASSERT_EQ(onBrick.has_value(), throughTheLink);
        if (onBrick) {
            EXPECT_EQ(onBrick->data, data);
        }
        deleteBrickFile(brickHandle_, "big.bin");
    }
}

// A brick whose flash is exactly full reports FE FE FE FE as its free flash: the link reads it
// as a full flash, and a Download fails for want of room before anything is written.
TEST_F(SimLink, AnExactlyFullFlashHasNoRoom) {
    start();
    ASSERT_TRUE(brick_->addFile("voll.dat", patternBytes(brick_->freeFlashBytes())));
    ASSERT_EQ(brick_->freeFlashBytes(), 0xFEFEFEFEu);
    EXPECT_EQ(getFreeFlash(brickHandle_), 0);
    EXPECT_TRUE(isFullFlash(getFreeFlash(brickHandle_)));
    EXPECT_TRUE(isFullFlash(getDeviceDetails(brickHandle_).freeFlashBytes));
    for (const size_t sizeBytes : {0, 3}) {
        const std::string pcPath = pcDir_.path() + "/klein.txt";
        ASSERT_TRUE(writeFileBytes(pcPath, patternBytes(sizeBytes)));
        FailureReason reason;
        EXPECT_EQ(downloadFile(brickHandle_, pcPath, "klein.txt", {}, &reason), 0) << sizeBytes;
        EXPECT_EQ(reason.cause, FailureCause::NoRoom) << sizeBytes;
        EXPECT_FALSE(brick_->file("klein.txt").has_value());
    }
}

TEST_F(SimLink, SensorTypesAndTheUltrasonicDistance) {
    nxtsim::BrickConfig config = defaultConfig();
    config.sensors = {nxtsim::AttachedSensor::Touch, nxtsim::AttachedSensor::None,
                      nxtsim::AttachedSensor::None, nxtsim::AttachedSensor::Ultrasonic};
    start(config);
    EXPECT_EQ(readI2cRegisters(brickHandle_, 3, 0x02, 0x42, 1).status, 0xE0) << "not an I2C port yet";
    EXPECT_EQ(setInputMode(brickHandle_, 0, sensortype::kSwitch, sensormode::kBoolean), 0);
    EXPECT_EQ(setInputMode(brickHandle_, 3, sensortype::kLowSpeed9V, sensormode::kRaw), 0);
    // The brick answers E0 while it sets the channel up; the link asks again meanwhile.
    EXPECT_EQ(readI2cRegisters(brickHandle_, 3, 0x02, 0x42, 1).status, 0) << "read at once after the type";
    EXPECT_EQ(setInputMode(brickHandle_, 4, sensortype::kSwitch, sensormode::kBoolean), 0xC0);

    ASSERT_TRUE(waitUntil([this] { return getInputValues(brickHandle_, 0).valid; }));
    const InputReading touch = getInputValues(brickHandle_, 0);
    EXPECT_EQ(touch.type, sensortype::kSwitch);
    EXPECT_EQ(touch.mode, sensormode::kBoolean);
    EXPECT_TRUE(touch.scaled == 0 || touch.scaled == 1) << touch.scaled;
    EXPECT_EQ(touch.scaled == 1, touch.raw < 512) << touch.raw;

    LowSpeedData distance;
    ASSERT_TRUE(waitUntil([&] {
        return (distance = readI2cRegisters(brickHandle_, 3, 0x02, 0x42, 1)).status == 0;
    })) << distance.status;
    ASSERT_EQ(distance.bytes.size(), 1u);
    EXPECT_GE(distance.bytes[0], 10);
    EXPECT_LE(distance.bytes[0], 160);
    EXPECT_EQ(readI2cRegisters(brickHandle_, 0, 0x02, 0x42, 1).status, 0xE0);
    EXPECT_EQ(setInputMode(brickHandle_, 1, sensortype::kLowSpeed9V, sensormode::kRaw), 0);
    LowSpeedData none;
    ASSERT_TRUE(
        waitUntil([&] { return (none = readI2cRegisters(brickHandle_, 1, 0x02, 0x42, 1)).status != 0xE0; }));
    EXPECT_EQ(none.status, 0xDD) << "no device answers on an empty port";
}

TEST_F(SimLink, NoBrickHandleGivesTheDriversFailure) {
    start();
    for (const BrickHandle handle : {0, -1}) {
        EXPECT_LT(keepAlive(handle), -1);
        EXPECT_LT(getBatteryLevel(handle), -1);
        EXPECT_EQ(getBrickName(handle).at(0), '-');
    }
}

TEST_F(SimLink, FileAndModuleSearchesWalkTheBrick) {
    start();
    ASSERT_TRUE(brick_->addFile("one.txt", patternBytes(5)));
    ASSERT_TRUE(brick_->addFile("two.rso", patternBytes(6)));
    std::vector<std::string> names;
    const FileSearchHandle files = createFileSearch(brickHandle_, "*.*");
    ASSERT_GT(files, 0);
    for (FileSearchHandle s = files; s != 0; s = nextFile(files)) names.push_back(getFileName(files));
    EXPECT_EQ(closeFileSearch(brickHandle_, files), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"two.rso", "one.txt", "NVConfig.sys"}));  // newest first
    EXPECT_LT(createFileSearch(brickHandle_, "*.rxe"), 0);

    std::vector<std::pair<std::string, int32_t>> modules;
    const ModuleSearchHandle search = createModuleSearch(brickHandle_, "*.*");
    ASSERT_GT(search, 0);
    for (ModuleSearchHandle s = search; s != 0; s = nextModule(search)) {
        const ModuleHandle module = getModule(search);
        ASSERT_GT(module, 0);
        modules.emplace_back(getModuleName(search), getModuleId(module));
        EXPECT_EQ(getModuleSize(module), 0);
        EXPECT_EQ(releaseModule(brickHandle_, module), 1);
    }
    EXPECT_EQ(closeModuleSearch(brickHandle_, search), 0);
    ASSERT_EQ(modules.size(), 11u);
    EXPECT_EQ(modules.front(), (std::pair<std::string, int32_t>{"Comm.mod", 0x00050001}));
    EXPECT_EQ(modules[5].first, "Low Speed.mod");
    EXPECT_EQ(modules.back(), (std::pair<std::string, int32_t>{"Ui.mod", 0x000C0001}));
    // The brick's one module-search handle was given back: a second search works.
    const ModuleSearchHandle again = createModuleSearch(brickHandle_, "*.*");
    EXPECT_GT(again, 0);
    EXPECT_EQ(closeModuleSearch(brickHandle_, again), 0);
}

TEST_F(SimLink, A64KiBFileComesBackByteForByte) {
    start();
    const auto content = patternBytes(64 * 1024, 99);
    writeFileBytes(pcDir_.file("data64k.bin"), content);
    ASSERT_EQ(downloadFile(brickHandle_, pcDir_.file("data64k.bin"), "data64k.bin"), 1);
    const auto onBrick = brick_->file("data64k.bin");
    ASSERT_TRUE(onBrick.has_value());
    EXPECT_TRUE(onBrick->data == content);

    ASSERT_EQ(uploadFile(brickHandle_, "data64k.bin", pcDir_.file("back.bin")), 1);
    EXPECT_TRUE(readFileBytes(pcDir_.file("back.bin")) == content);
}

TEST_F(SimLink, DownloadReplacesAnExistingBrickFileOrMakesANewOne) {
    start();
    ASSERT_TRUE(brick_->addFile("song.rso", patternBytes(3000, 1)));
    const auto content = patternBytes(700, 2);
    writeFileBytes(pcDir_.file("song.rso"), content);
    EXPECT_EQ(downloadFile(brickHandle_, pcDir_.file("song.rso"), "song.rso"), 1);
    EXPECT_EQ(brick_->file("song.rso")->data, content);
    writeFileBytes(pcDir_.file("new.txt"), patternBytes(61 * 3 + 1, 3));
    EXPECT_EQ(downloadFile(brickHandle_, pcDir_.file("new.txt"), "new.txt"), 1);
    EXPECT_EQ(brick_->file("new.txt")->data, patternBytes(61 * 3 + 1, 3));
    EXPECT_EQ(brick_->files().size(), 3u);  // with the brick's settings file
}

TEST_F(SimLink, DownloadOfNothingToSendTouchesNoBrick) {
    start();
    ASSERT_TRUE(brick_->addFile("keep.txt", patternBytes(10)));
    std::filesystem::create_directory(pcDir_.file("folder"));
    const uint32_t telegramsBefore = brick_->telegramCount();
    for (const std::string& path : {pcDir_.file("missing.txt"), std::string(), pcDir_.file("folder")}) {
        EXPECT_EQ(downloadFile(brickHandle_, path, "keep.txt"), 0) << path;
    }
    EXPECT_EQ(brick_->telegramCount(), telegramsBefore);
    EXPECT_EQ(brick_->file("keep.txt")->data, patternBytes(10));
}

TEST_F(SimLink, RefusedOversizeDownloadLeavesTheOldBrickFile) {
    start();
    const auto old = patternBytes(2000, 4);
    ASSERT_TRUE(brick_->addFile("old.txt", old));
    const int32_t freeFlash = getFreeFlash(brickHandle_);
    ASSERT_GT(freeFlash, 0);
    // Four sectors more than the free flash and the old file's bytes: the sectors' rounding
    // cannot make it fit.
    writeFileBytes(pcDir_.file("old.txt"),
                   patternBytes(static_cast<size_t>(freeFlash) + old.size() + 1024, 5));
    EXPECT_EQ(downloadFile(brickHandle_, pcDir_.file("old.txt"), "old.txt"), 0);
    ASSERT_TRUE(brick_->file("old.txt").has_value());
    EXPECT_EQ(brick_->file("old.txt")->data, old);
    // A name the brick refuses leaves a file of the name it would have hit.
    writeFileBytes(pcDir_.file("small.txt"), patternBytes(10));
    EXPECT_EQ(downloadFile(brickHandle_, pcDir_.file("small.txt"), "old.txt-with-20-char"), 0);
    EXPECT_EQ(brick_->files().size(), 2u);  // old.txt and the brick's settings file
}

TEST_F(SimLink, DownloadOfAFileShorterThanItsSizeSendsNothing) {
    // sysfs reports a size of a page for attributes that read only a few bytes.
    const std::string shortFile = "/sys/devices/system/cpu/online";
    if (!std::filesystem::exists(shortFile) || std::filesystem::file_size(shortFile) <= 64) {
        GTEST_SKIP() << "no sysfs attribute to read";
    }
    start();
    ASSERT_TRUE(brick_->addFile("online", patternBytes(10)));
    EXPECT_EQ(downloadFile(brickHandle_, shortFile, "online"), 0);
    EXPECT_EQ(brick_->file("online")->data, patternBytes(10));
}

TEST_F(SimLink, UploadReplacesALongerPcFileWithExactlyTheBrickFile) {
    start();
    ASSERT_TRUE(brick_->addFile("short.txt", patternBytes(100, 6)));
    writeFileBytes(pcDir_.file("short.txt"), patternBytes(5000, 7));
    EXPECT_EQ(uploadFile(brickHandle_, "short.txt", pcDir_.file("short.txt")), 1);
    EXPECT_EQ(readFileBytes(pcDir_.file("short.txt")), patternBytes(100, 6));
    EXPECT_EQ(pcDir_.entries(), std::vector<std::string>{"short.txt"});
}

TEST_F(SimLink, UploadOfAMissingBrickFileTouchesNoPcFile) {
    start();
    const auto original = patternBytes(50, 8);
    writeFileBytes(pcDir_.file("there.txt"), original);
    EXPECT_EQ(uploadFile(brickHandle_, "there.txt", pcDir_.file("there.txt")), 0);
    EXPECT_EQ(uploadFile(brickHandle_, "absent.txt", pcDir_.file("absent.txt")), 0);
    EXPECT_EQ(readFileBytes(pcDir_.file("there.txt")), original);
    EXPECT_EQ(pcDir_.entries(), std::vector<std::string>{"there.txt"});
}

TEST_F(SimLink, EmptyFilesTravelAsTheBrickAllows) {
    start();
    writeFileBytes(pcDir_.file("empty.txt"), {});
    EXPECT_EQ(downloadFile(brickHandle_, pcDir_.file("empty.txt"), "empty.txt"), 1);
    ASSERT_TRUE(brick_->file("empty.txt").has_value());
    EXPECT_TRUE(brick_->file("empty.txt")->data.empty());
    // The brick cannot open an empty file for reading; the driver opens it as empty, so the
    // upload replaces the longer PC file by an empty one.
    writeFileBytes(pcDir_.file("target.txt"), patternBytes(20));
    EXPECT_EQ(uploadFile(brickHandle_, "empty.txt", pcDir_.file("target.txt")), 1);
    EXPECT_TRUE(readFileBytes(pcDir_.file("target.txt")).empty());
}

// The brick would take a name with '*' as a pattern and act on other files: such a name is
// refused for every operation on one file, before anything is sent.
TEST_F(SimLink, NamesHoldingAStarAreRefusedBeforeAnythingIsSent) {
    start();
    ASSERT_TRUE(brick_->addFile("a.rso", patternBytes(10)));
    ASSERT_TRUE(brick_->addFile("b.rso", patternBytes(12)));
    writeFileBytes(pcDir_.file("a.rso"), patternBytes(20, 7));
    const std::vector<nxtsim::FileInfo> before = brick_->files();
    const uint32_t telegramsBefore = brick_->telegramCount();
    EXPECT_EQ(deleteBrickFile(brickHandle_, "*.rso"), NXT_ERR_PATTERN_NAME);
    EXPECT_EQ(playSoundFile(brickHandle_, "*.rso", 0), NXT_ERR_PATTERN_NAME);
    EXPECT_EQ(startProgram(brickHandle_, "*.rxe"), NXT_ERR_PATTERN_NAME);
    EXPECT_EQ(createBrickFile(brickHandle_, "a*"), NXT_ERR_PATTERN_NAME);
    EXPECT_EQ(uploadFile(brickHandle_, "*.rso", pcDir_.file("up.rso")), 0);
    EXPECT_EQ(telegramsBefore, brick_->telegramCount());
    EXPECT_EQ(downloadFile(brickHandle_, pcDir_.file("a.rso"), "a*b.rso"), 0);
    ASSERT_EQ(brick_->files().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(brick_->files()[i].name, before[i].name);
        EXPECT_EQ(brick_->files()[i].data, before[i].data);
    }
    EXPECT_EQ(pcDir_.entries(), std::vector<std::string>{"a.rso"});
    // Searches keep their patterns.
    const FileSearchHandle search = createFileSearch(brickHandle_, "*.rso");
    EXPECT_GT(search, 0);
    EXPECT_EQ(closeFileSearch(brickHandle_, search), 0);
}

// An empty brick file is copied without OPEN READ (which would harm the brick) and can be
// deleted afterwards.
TEST_F(SimLink, EmptyBrickFileUploadsAndDeletes) {
    start();
    ASSERT_TRUE(brick_->addFile("empty.txt", {}));
    EXPECT_EQ(uploadFile(brickHandle_, "empty.txt", pcDir_.file("empty.txt")), 1);
    EXPECT_TRUE(readFileBytes(pcDir_.file("empty.txt")).empty());
    EXPECT_EQ(deleteBrickFile(brickHandle_, "empty.txt"), 1);
    EXPECT_FALSE(brick_->file("empty.txt").has_value());
}

TEST_F(SimLink, DeleteBrickFileRemovesItOrFails) {
    start();
    ASSERT_TRUE(brick_->addFile("gone.txt", patternBytes(10)));
    EXPECT_EQ(deleteBrickFile(brickHandle_, "gone.txt"), 1);
    EXPECT_FALSE(brick_->file("gone.txt").has_value());
    EXPECT_LT(deleteBrickFile(brickHandle_, "gone.txt"), 0);
}

// The brick drops the link after a number of telegrams, in the middle of a transfer.
TEST_F(SimLink, UploadCutShortByALostLinkLeavesThePcFileAsItWas) {
    nxtsim::BrickConfig config = defaultConfig();
    config.dropLinkAfterTelegrams = 200;  // a 64 KiB read needs over a thousand
    start(config);
    ASSERT_TRUE(brick_->addFile("big.bin", patternBytes(64 * 1024, 9)));
    const auto original = patternBytes(1234, 10);
    writeFileBytes(pcDir_.file("big.bin"), original);
    EXPECT_EQ(uploadFile(brickHandle_, "big.bin", pcDir_.file("big.bin")), 0);
    EXPECT_EQ(readFileBytes(pcDir_.file("big.bin")), original);
    EXPECT_EQ(pcDir_.entries(), std::vector<std::string>{"big.bin"});
}

TEST_F(SimLink, DownloadCutShortByALostLinkReportsFailure) {
    nxtsim::BrickConfig config = defaultConfig();
    config.dropLinkAfterTelegrams = 200;
    start(config);
    writeFileBytes(pcDir_.file("big.bin"), patternBytes(64 * 1024, 11));
    EXPECT_EQ(downloadFile(brickHandle_, pcDir_.file("big.bin"), "big.bin"), 0);
    // The brick keeps a file only once all its bytes were written and it was closed.
    EXPECT_FALSE(brick_->file("big.bin").has_value());
    EXPECT_LT(keepAlive(brickHandle_), -1);  // the connection is lost for good
}

// The link is lost at each telegram of a small download in turn, its last one included: the
// download reports success only when the brick kept the whole file, and it never keeps a part.
TEST_F(SimLink, DownloadSucceedsOnlyWhenTheBrickKeptTheWholeFile) {
    const auto content = patternBytes(100, 15);
    writeFileBytes(pcDir_.file("tail.txt"), content);
    start();
    const uint32_t connectedTelegrams = brick_->telegramCount();
    ASSERT_EQ(downloadFile(brickHandle_, pcDir_.file("tail.txt"), "tail.txt"), 1);
    const uint32_t downloadedTelegrams = brick_->telegramCount();
    ASSERT_GT(downloadedTelegrams, connectedTelegrams);

    // A drop after 0 telegrams means none, so the lost telegram is the second one at the earliest.
    for (uint32_t lost = std::max(connectedTelegrams + 1, 2u); lost <= downloadedTelegrams; ++lost) {
        SCOPED_TRACE("link lost at telegram " + std::to_string(lost));
        stop();
        // Each round has a brick of its own, which holds none of the handles the last round's
        // lost link left open: the driver's record of them must not follow it.
        TempDir recordDir;
        testsupport::ScopedEnv recordFolder("XDG_RUNTIME_DIR", recordDir.path());
        nxtsim::BrickConfig config = defaultConfig();
        config.dropLinkAfterTelegrams = lost - 1;
        start(config);
        ASSERT_EQ(brick_->telegramCount(), connectedTelegrams);
        const int32_t result = downloadFile(brickHandle_, pcDir_.file("tail.txt"), "tail.txt");
        const auto onBrick = brick_->file("tail.txt");
        const bool whole = onBrick.has_value() && onBrick->data == content;
        // Only the close of the search that found the file whole may be lost in a success.
        EXPECT_EQ(result, lost == downloadedTelegrams && whole ? 1 : 0);
        EXPECT_FALSE(onBrick.has_value() && !whole);
    }
}

// One brick, whose state lives on, is cut off at each telegram of a Download that replaces a file
// and of an Upload in turn. The brick holds the old file or the whole new one after each, never
// neither and never a part of one; whatever the cut left taken on the brick, the next connection
// gives back, and the transfers after it are whole.
TEST_F(SimLink, ACutAtAnyTelegramLeavesTheNextTransfersWhole) {
    start();
    const auto first = patternBytes(300, 20), second = patternBytes(300, 21);
    ASSERT_TRUE(brick_->addFile("data.bin", first));
    writeFileBytes(pcDir_.file("second.bin"), second);
    writeFileBytes(pcDir_.file("first.bin"), first);
    // A telegram may go without a reply: one answered telegram more shows the brick has carried
    // out all before it. The count then, that telegram included.
    const auto settledCount = [&] {
        EXPECT_EQ(keepAlive(brickHandle_), 0);
        return brick_->telegramCount();
    };
    const uint32_t beforeDownload = settledCount();
    ASSERT_EQ(downloadFile(brickHandle_, pcDir_.file("second.bin"), "data.bin"), 1);
    const uint32_t downloadTelegrams = settledCount() - 1 - beforeDownload;
    const uint32_t beforeUpload = settledCount();
    ASSERT_EQ(uploadFile(brickHandle_, "data.bin", pcDir_.file("back.bin")), 1);
    const uint32_t uploadTelegrams = settledCount() - 1 - beforeUpload;

    const auto reconnect = [&] {
        disconnectBrick(brickHandle_);
        brickHandle_ = connectBrick(6, 0);
        ASSERT_GT(brickHandle_, 0);
    };
    for (bool download : {true, false}) {
        for (uint32_t cut = 0; cut < (download ? downloadTelegrams : uploadTelegrams); ++cut) {
            SCOPED_TRACE(std::string(download ? "download" : "upload") + " cut after " + std::to_string(cut));
            // data.bin holds `second` here: the cut Download sends `first` over it.
            settledCount();
            server_->cutLinkAfter(cut);
            const int32_t result = download ? downloadFile(brickHandle_, pcDir_.file("first.bin"), "data.bin")
                                            : uploadFile(brickHandle_, "data.bin", pcDir_.file("back.bin"));
            const auto onBrick = brick_->file("data.bin");
            // A cut Download never costs the file it replaces: the link is opened again to
            // write it back, unless the brick then holds the whole new one (a cut at its CLOSE).
            if (download) {
                ASSERT_TRUE(onBrick);
                EXPECT_EQ(onBrick->data, result == 1 ? first : second) << "result " << result;
            } else if (onBrick) {
                EXPECT_EQ(onBrick->data, second);
            }
            reconnect();
            ASSERT_EQ(downloadFile(brickHandle_, pcDir_.file("second.bin"), "data.bin"), 1);
            EXPECT_EQ(brick_->file("data.bin")->data, second);
            ASSERT_EQ(uploadFile(brickHandle_, "data.bin", pcDir_.file("back.bin")), 1);
            EXPECT_EQ(readFileBytes(pcDir_.file("back.bin")), second);
        }
    }
}

// How often the trace file holds `text`.
size_t occurrences(const std::vector<uint8_t>& trace, const std::string& text) {
    const std::string all(trace.begin(), trace.end());
    size_t count = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++count;
    return count;
}

// The link stops carrying in the middle of a Download's streamed WRITEs: the Download times out,
// the brick is reached again on a new connection (which gives back the half-written file's
// handle), and the same Download goes once more with every WRITE answered. So over a new file
// and over an old one, which was deleted before the link stalled.
TEST_F(SimLink, ADownloadThatTimedOutIsMadeOnceMoreWithEveryWriteAnswered) {
    const std::string tracePath = pcDir_.file("trace.txt");
    {
        testsupport::ScopedEnv trace("NXT_TRACE", tracePath);
        start();
    }
    const auto content = patternBytes(1000, 5);
    writeFileBytes(pcDir_.file("new.bin"), content);
    // A replacing Download sends the 17 WRITEs and the CLOSE, FIND FIRST and CLOSE last.
    ASSERT_TRUE(brick_->addFile("data.bin", patternBytes(400, 6)));
    const uint32_t before = brick_->telegramCount();
    ASSERT_EQ(downloadFile(brickHandle_, pcDir_.file("new.bin"), "data.bin"), 1);
    const uint32_t replacingTelegrams = brick_->telegramCount() - before;
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "over an old file" : "a new file");
        const std::string name = replacing ? "data.bin" : "fresh.bin";
        if (replacing) {
            ASSERT_EQ(deleteBrickFile(brickHandle_, "data.bin"), 1);
            ASSERT_TRUE(brick_->addFile("data.bin", patternBytes(400, 6)));
        }
        const size_t answeredWritesBefore = occurrences(readFileBytes(tracePath), "> 01 83 ");
        // Stalled at the fourth of its WRITEs.
        server_->stallLinkAfter(replacing ? replacingTelegrams - 17 : 4);
        FailureReason reason;
        EXPECT_EQ(downloadFile(brickHandle_, pcDir_.file("new.bin"), name, {}, &reason), 1);
        EXPECT_FALSE(reason.failed());
        ASSERT_TRUE(brick_->file(name));
        EXPECT_EQ(brick_->file(name)->data, content);
        const std::vector<uint8_t> trace = readFileBytes(tracePath);
        EXPECT_GE(occurrences(trace, "NXT_ERR_TIMEOUT"), replacing ? 2u : 1u);
        EXPECT_EQ(occurrences(trace, "> 01 83 ") - answeredWritesBefore, 17u);
        // The link works on for the next transfer.
        EXPECT_EQ(uploadFile(brickHandle_, name, pcDir_.file("back.bin")), 1);
        EXPECT_EQ(readFileBytes(pcDir_.file("back.bin")), content);
    }
}

// A Download over a brick file whose free flash lies scattered between other files, made by
// writing a brick full of four-sector files and deleting every second one: programs (.rxe, .rtm,
// .sys) need one unbroken run, other files take sectors anywhere. The old file was written first,
// below the others in the listing; one written back after a failed Download comes to its top.
struct ScatteredCase {
    const char* label;
    const char* name;
    size_t newBytes;  // over an old file of 3000 bytes (12 sectors)
    FailureCause expected;
    bool deletedFirst;  // the old file was deleted, and written back if the new one failed
};

// A failing case prints its name, not its bytes.
void PrintTo(const ScatteredCase& c, std::ostream* os) { *os << c.name; }

class ScatteredFlash : public SimLink, public testing::WithParamInterface<ScatteredCase> {};

TEST_P(ScatteredFlash, AReplacedFileIsNeverLost) {
    const ScatteredCase& c = GetParam();
    nxtsim::BrickConfig config = defaultConfig();
    config.settingsFile = false;
    start(config);
    const auto old = patternBytes(3000, 40), fresh = patternBytes(c.newBytes, 41);
    ASSERT_TRUE(brick_->addFile(c.name, old));
    // 116 files of 982 bytes (4 sectors each) leave one sector of the 477 free.
    for (int i = 0; i < 116; ++i)
        ASSERT_TRUE(brick_->addFile("f" + std::to_string(i) + ".bin", patternBytes(982)));
    for (int i = 1; i < 116; i += 2)
        ASSERT_EQ(deleteBrickFile(brickHandle_, "f" + std::to_string(i) + ".bin"), 1);
    writeFileBytes(pcDir_.file("new"), fresh);

    FailureReason reason;
    const int32_t result = downloadFile(brickHandle_, pcDir_.file("new"), c.name, {}, &reason);
    EXPECT_EQ(reason.cause, c.expected) << "status " << reason.status;
    EXPECT_EQ(result, c.expected == FailureCause::None ? 1 : 0);
    const auto onBrick = brick_->file(c.name);
    ASSERT_TRUE(onBrick.has_value()) << "the brick lost the file";
    EXPECT_TRUE(onBrick->data == (result == 1 ? fresh : old)) << "byte for byte";
    EXPECT_EQ(brick_->files().front().name == c.name, c.deletedFirst);
    EXPECT_EQ(brick_->files().size(), 59u);
}

INSTANTIATE_TEST_SUITE_P(
    OnABrick, ScatteredFlash,
    testing::Values(
        ScatteredCase{"ProgramLongerThanAnyUnbrokenRun", "prog.rxe", 5000, FailureCause::NoUnbrokenRoom,
                      true},
        ScatteredCase{"RobotProgramLongerThanAnyUnbrokenRun", "Motor.rtm", 5000, FailureCause::NoUnbrokenRoom,
                      true},
        ScatteredCase{"SystemFileLongerThanAnyUnbrokenRun", "dial.sys", 5000, FailureCause::NoUnbrokenRoom,
                      true},
        ScatteredCase{"ProgramInTheOldOnesOwnRun", "prog.rxe", 2900, FailureCause::None, true},
        ScatteredCase{"ProgramLargerThanAllTheRoom", "prog.rxe", 70000, FailureCause::NoRoom, false},
        ScatteredCase{"OtherFileOverScatteredSectors", "notes.txt", 5000, FailureCause::None, true}),
    [](const testing::TestParamInfo<ScatteredCase>& info) { return std::string(info.param.label); });

// The brick is unplugged fifty telegrams into a large upload, which takes over a thousand.
TEST_F(SimLink, UnpluggedDuringAnUploadLeavesThePcFileAsItWas) {
    start();
    const uint32_t connectedTelegrams = brick_->telegramCount();
    stop();
    nxtsim::BrickConfig config = defaultConfig();
    config.dropLinkAfterTelegrams = connectedTelegrams + 50;
    start(config);
    ASSERT_EQ(brick_->telegramCount(), connectedTelegrams);
    ASSERT_TRUE(brick_->addFile("big.bin", patternBytes(64 * 1024, 12)));
    const auto original = patternBytes(999, 13);
    writeFileBytes(pcDir_.file("big.bin"), original);
    const int32_t result = uploadFile(brickHandle_, "big.bin", pcDir_.file("big.bin"));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFileBytes(pcDir_.file("big.bin")), original);
    EXPECT_EQ(pcDir_.entries(), std::vector<std::string>{"big.bin"});
    EXPECT_LT(keepAlive(brickHandle_), -1);  // the connection is lost for good
}

// The brick is unplugged halfway through a large download's data.
TEST_F(SimLink, UnpluggedDuringADownloadReportsFailure) {
    nxtsim::BrickConfig config = defaultConfig();
    config.dropLinkAfterWrittenBytes = 32 * 1024;
    start(config);
    writeFileBytes(pcDir_.file("big.bin"), patternBytes(64 * 1024, 14));
    const int32_t result = downloadFile(brickHandle_, pcDir_.file("big.bin"), "big.bin");
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(brick_->file("big.bin").has_value());
    EXPECT_LT(keepAlive(brickHandle_), -1);
}

}  // namespace
