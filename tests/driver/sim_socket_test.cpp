// SPDX-License-Identifier: GPL-3.0-or-later
// Every driver operation end to end against the simulated brick over its Unix socket: brick
// information, direct commands, whole-file transfers in the fewest telegrams, sizes, removal,
// file and module iterators, and Bluetooth pairing with a simulated brick.
#include <gtest/gtest.h>

#include <cstring>

#include "sim_fixture.h"
#include "transport.h"

using namespace drivertest;

namespace {

class SimSocket : public SimFixture {};

TEST_F(SimSocket, DeviceInfoAndFirmwareVersion) {
    nxtsim::BrickConfig config;
    config.name = "Quarvel-Brick-1";  // 15 characters: the whole field, no NUL
    config.firmwareMinor = 31;
    serve(config);
    EXPECT_EQ(resourceNames(), std::vector<std::string>{"USB::SIM::0016530A757B"});
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);

    char name[NXT_NAME_BUFFER_SIZE];
    std::memset(name, 'x', sizeof(name));
    uint8_t address[8], signal[4];
    uint32_t freeFlash = 0;
    int32_t status = 0;
    nFANTOM100_iNXT_getDeviceInfo(nxt, name, address, signal, &freeFlash, &status);
    ASSERT_EQ(status, NXT_OK) << nxtStatusName(status);
    EXPECT_STREQ(name, "Quarvel-Brick-1");
    EXPECT_EQ(name[255], '\0');
    EXPECT_EQ(toHex({address, address + 8}), "00 16 53 0A 75 7B 00 00");
    EXPECT_EQ(freeFlash, brick_->freeFlashBytes());
    EXPECT_EQ(freeFlash, 120868u);  // a fresh brick holds its 6-byte settings file

    uint8_t protocolMajor = 0, protocolMinor = 0, firmwareMajor = 0, firmwareMinor = 0;
    nFANTOM100_iNXT_getFirmwareVersion(nxt, &protocolMajor, &protocolMinor, &firmwareMajor, &firmwareMinor,
                                       &status);
    ASSERT_EQ(status, NXT_OK);
    EXPECT_EQ(protocolMajor, 1);
    EXPECT_EQ(protocolMinor, 124);
    EXPECT_EQ(firmwareMajor, 1);
    EXPECT_EQ(firmwareMinor, 31);
}

TEST_F(SimSocket, DirectCommandsReachTheBrick) {
    nxtsim::BrickConfig config;
    config.batteryMillivolts = 7890;
    serve(config);
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    int32_t status = 0;

    const uint8_t battery[] = {0x0B};
    uint8_t reply[4] = {};
    ASSERT_EQ(nFANTOM100_iNXT_sendDirectCommand(nxt, 1, battery, 1, reply, 4, &status), 4u);
    ASSERT_EQ(status, NXT_OK);
    EXPECT_EQ(reply[0], 0x0B);
    EXPECT_EQ(reply[2] | (reply[3] << 8), 7890);

    // PLAYTONE 440 Hz for 200 ms, with a reply and then without one.
    const uint8_t tone[] = {0x03, 0xB8, 0x01, 0xC8, 0x00};
    uint8_t toneReply[2] = {};
    nFANTOM100_iNXT_sendDirectCommand(nxt, 1, tone, 5, toneReply, 2, &status);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_EQ(toHex({toneReply, toneReply + 2}), "03 00");
    nFANTOM100_iNXT_sendDirectCommand(nxt, 0, tone, 5, nullptr, 0, &status);
    EXPECT_EQ(status, NXT_OK);
    // The next reply is the answer to its own command, not to the unanswered tone.
    ASSERT_EQ(nFANTOM100_iNXT_sendDirectCommand(nxt, 1, battery, 1, reply, 4, &status), 4u);
    EXPECT_EQ(reply[0], 0x0B);
    ASSERT_TRUE(waitUntil([&] { return brick_->toneLog().size() == 2; }));
    EXPECT_EQ(brick_->toneLog()[1].frequencyHz, 440);
    EXPECT_EQ(brick_->toneLog()[1].durationMs, 200);

    // A brick status byte is data for the caller, not a driver failure.
    const uint8_t startMissing[] = {0x00, 'n', 'o', '.', 'r', 'x', 'e', 0};
    uint8_t startReply[2] = {};
    nFANTOM100_iNXT_sendDirectCommand(nxt, 1, startMissing, sizeof(startMissing), startReply, 2, &status);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_EQ(toHex({startReply, startReply + 2}), "00 C0");
}

class FileRoundTrip : public SimFixture, public ::testing::WithParamInterface<size_t> {};

TEST_P(FileRoundTrip, UsesTheFewestTelegramsAndKeepsEveryByte) {
    serve();
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    const size_t size = GetParam();
    const std::vector<uint8_t> data = patternBytes(size);

    uint32_t before = brick_->telegramCount();
    const Transfer written = writeBrickFile(nxt, "round.bin", data);
    ASSERT_EQ(written.status, NXT_OK) << nxtStatusName(written.status);
    EXPECT_EQ(written.movedBytes, size);
    // open, writes, close, and the search (with its close) that finds the file whole
    EXPECT_EQ(brick_->telegramCount() - before, 1 + (size + 60) / 61 + 1 + 2);
    ASSERT_TRUE(brick_->file("round.bin"));
    EXPECT_EQ(brick_->file("round.bin")->data, data);

    before = brick_->telegramCount();
    const Transfer read = readBrickFile(nxt, "ROUND.BIN");  // the brick ignores case
    ASSERT_EQ(read.status, NXT_OK) << nxtStatusName(read.status);
    EXPECT_EQ(read.data, data);
    // size (a search and its close, OPEN READ and its close), open (a search and its close,
    // OPEN READ), reads, close
    EXPECT_EQ(brick_->telegramCount() - before, 4 + 3 + (size + 57) / 58 + 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileRoundTrip, ::testing::Values(1, 58, 61, 62, 117, 1000, 4096));

TEST_F(SimSocket, ReadAskingPastTheEndGivesWhatIsThere) {
    serve();
    ASSERT_TRUE(brick_->addFile("short.txt", patternBytes(10)));
    const int32_t nxt = openFirstBrick();
    int32_t status = 0;
    const int32_t file = nFANTOM100_iNXT_createFile(nxt, "short.txt", &status);
    nFANTOM100_iFile_openForRead(file, &status);
    ASSERT_EQ(status, NXT_OK);
    uint8_t buffer[64] = {};
    EXPECT_EQ(nFANTOM100_iFile_read(file, buffer, sizeof(buffer), &status), 10u);
    EXPECT_EQ(status, NXT_ERR_BRICK_END_OF_FILE);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 10), patternBytes(10));
    nFANTOM100_iFile_close(file, &status);
    EXPECT_EQ(status, NXT_OK);
    nFANTOM100_iFile_close(file, &status);  // closed already: nothing is sent
    EXPECT_EQ(status, NXT_ERR_FILE_STATE);
}

// The brick refuses OPEN READ of an empty file with "file not found"; the driver opens what the
// listing shows as empty, so that a copy of it is an empty copy, and still fails a missing file.
TEST_F(SimSocket, EmptyFileOpensForReadingAndMissingOneDoesNot) {
    serve();
    ASSERT_TRUE(brick_->addFile("empty.txt", {}));
    const int32_t nxt = openFirstBrick();
    int32_t status = 0;
    const int32_t file = nFANTOM100_iNXT_createFile(nxt, "EMPTY.TXT", &status);
    nFANTOM100_iFile_openForRead(file, &status);
    ASSERT_EQ(status, NXT_OK);
    EXPECT_EQ(nFANTOM100_iFile_getSize(file, &status), 0u);
    uint8_t buffer[4] = {};
    EXPECT_EQ(nFANTOM100_iFile_read(file, buffer, 0, &status), 0u);
    EXPECT_EQ(status, NXT_OK);
    const uint32_t telegramsBeforeClose = brick_->telegramCount();
    nFANTOM100_iFile_close(file, &status);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_EQ(brick_->telegramCount(), telegramsBeforeClose);  // no brick handle to close
    nFANTOM100_iFile_openForRead(file, &status);               // opens again after close
    EXPECT_EQ(status, NXT_OK);

    const int32_t missing = nFANTOM100_iNXT_createFile(nxt, "missing.txt", &status);
    nFANTOM100_iFile_openForRead(missing, &status);
    EXPECT_EQ(status, NXT_ERR_BRICK_FILE_NOT_FOUND);
    nFANTOM100_iFile_read(missing, buffer, 1, &status);
    EXPECT_EQ(status, NXT_ERR_FILE_STATE);
}

// A data log closed early is listed with its allocated size but holds less; the size asked
// before opening is what a reading delivers, so a copy made with it is whole.
TEST_F(SimSocket, SizeBeforeOpeningIsTheDataSizeOfAPartFilledDataLog) {
    serve();
    brick_->addDemoFiles();
    const auto log = brick_->file("Messung.log");
    ASSERT_TRUE(log.has_value());
    const int32_t nxt = openFirstBrick();
    const Transfer copy = readBrickFile(nxt, "Messung.log");
    EXPECT_EQ(copy.status, NXT_OK);
    EXPECT_EQ(copy.data, log->data);
}

TEST_F(SimSocket, GetSizeBeforeOpeningAndRemove) {
    serve();
    ASSERT_TRUE(brick_->addFile("Tune.rso", patternBytes(300)));
    const int32_t nxt = openFirstBrick();
    int32_t status = 0;
    const int32_t file = nFANTOM100_iNXT_createFile(nxt, "tune.rso", &status);
    EXPECT_EQ(nFANTOM100_iFile_getSize(file, &status), 300u);
    EXPECT_EQ(status, NXT_OK);
    nFANTOM100_iFile_remove(file, &status);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_FALSE(brick_->file("Tune.rso"));
    nFANTOM100_iFile_getSize(file, &status);
    EXPECT_EQ(status, NXT_ERR_BRICK_FILE_NOT_FOUND);
    nFANTOM100_iFile_remove(file, &status);
    EXPECT_EQ(status, NXT_ERR_BRICK_FILE_NOT_FOUND);
}

// What once lost a user's open file and half a listing: the size of an empty file asked while
// another file is open and a listing runs.
TEST_F(SimSocket, EmptyFileSizedBesideAnOpenFileAndAListingHarmsNeither) {
    serve();
    ASSERT_TRUE(brick_->addFile("first.txt", patternBytes(100)));
    ASSERT_TRUE(brick_->addFile("empty.txt", {}));
    ASSERT_TRUE(brick_->addFile("last.txt", patternBytes(7)));
    const int32_t nxt = openFirstBrick();
    int32_t status = 0;
    const int32_t open = nFANTOM100_iNXT_createFile(nxt, "first.txt", &status);
    nFANTOM100_iFile_openForRead(open, &status);
    ASSERT_EQ(status, NXT_OK);

    std::vector<std::string> listed;
    const int32_t iterator = nFANTOM100_iNXT_createFileIterator(nxt, "*.*", &status);
    while (status == NXT_OK) {
        char name[NXT_NAME_BUFFER_SIZE];
        nFANTOM100_iFileIterator_getName(iterator, name, &status);
        const int32_t sized = nFANTOM100_iNXT_createFile(nxt, name, &status);
        const uint32_t sizeBytes = nFANTOM100_iFile_getSize(sized, &status);
        EXPECT_EQ(status, NXT_OK) << name;
        EXPECT_EQ(sizeBytes, brick_->file(name)->data.size()) << name;
        nFANTOM100_iNXT_destroyFile(nxt, sized, &status);
        listed.push_back(name);
        nFANTOM100_iFileIterator_advance(iterator, &status);
    }
    EXPECT_EQ(status, NXT_ERR_BRICK_FILE_NOT_FOUND);
    nFANTOM100_iNXT_destroyFileIterator(nxt, iterator, &status);
    EXPECT_EQ(listed, (std::vector<std::string>{"last.txt", "empty.txt", "first.txt", "NVConfig.sys"}));

    uint8_t buffer[100] = {};
    EXPECT_EQ(nFANTOM100_iFile_read(open, buffer, sizeof buffer, &status), 100u);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 100), patternBytes(100));
    nFANTOM100_iFile_close(open, &status);
    EXPECT_EQ(status, NXT_OK);

    const int32_t empty = nFANTOM100_iNXT_createFile(nxt, "empty.txt", &status);
    nFANTOM100_iFile_remove(empty, &status);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_FALSE(brick_->file("empty.txt"));
}

TEST_F(SimSocket, WriteRefusals) {
    serve();
    ASSERT_TRUE(brick_->addFile("taken.txt", patternBytes(4)));
    const int32_t nxt = openFirstBrick();
    int32_t status = 0;

    const int32_t taken = nFANTOM100_iNXT_createFile(nxt, "taken.txt", &status);
    nFANTOM100_iFile_openForWrite(taken, 4, &status);
    EXPECT_EQ(status, NXT_ERR_BRICK_FILE_EXISTS);
    nFANTOM100_iFile_write(taken, patternBytes(4).data(), 4, &status);
    EXPECT_EQ(status, NXT_ERR_FILE_STATE);

    const int32_t huge = nFANTOM100_iNXT_createFile(nxt, "huge.bin", &status);
    nFANTOM100_iFile_openForWrite(huge, 200000, &status);
    EXPECT_EQ(status, NXT_ERR_BRICK_NO_SPACE);

    // More data than declared: the brick takes the declared 10 bytes and refuses the rest.
    const int32_t small = nFANTOM100_iNXT_createFile(nxt, "small.bin", &status);
    nFANTOM100_iFile_openForWrite(small, 10, &status);
    ASSERT_EQ(status, NXT_OK);
    EXPECT_EQ(nFANTOM100_iFile_write(small, patternBytes(20).data(), 20, &status), 10u);
    EXPECT_EQ(status, NXT_ERR_BRICK_EOF_EXPECTED);

    // The WRITE went without a reply; once a replied telegram is answered the brick has taken it.
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, nullptr, nullptr, nullptr, &status);
    ASSERT_EQ(status, NXT_OK);
    const uint32_t before = brick_->telegramCount();
    const std::string twenty(20, 'n');
    EXPECT_EQ(nFANTOM100_iNXT_createFile(nxt, twenty.c_str(), &status), 0);
    EXPECT_EQ(status, NXT_ERR_NAME_TOO_LONG);
    EXPECT_EQ(nFANTOM100_iNXT_createFileIterator(nxt, twenty.c_str(), &status), 0);
    EXPECT_EQ(status, NXT_ERR_NAME_TOO_LONG);
    EXPECT_EQ(brick_->telegramCount(), before);
    EXPECT_GT(nFANTOM100_iNXT_createFile(nxt, std::string(19, 'n').c_str(), &status), 0);
}

TEST_F(SimSocket, SeventeenthOpenHandleIsRefused) {
    serve();
    for (int i = 0; i < 17; ++i) ASSERT_TRUE(brick_->addFile("f" + std::to_string(i) + ".txt", {1, 2, 3}));
    const int32_t nxt = openFirstBrick();
    int32_t status = 0;
    std::vector<int32_t> files;
    for (int i = 0; i < 17; ++i) {
        files.push_back(nFANTOM100_iNXT_createFile(nxt, ("f" + std::to_string(i) + ".txt").c_str(), &status));
        nFANTOM100_iFile_openForRead(files.back(), &status);
        EXPECT_EQ(status, i < 16 ? NXT_OK : NXT_ERR_BRICK_NO_MORE_HANDLES) << "file " << i;
    }
    // Destroying an open file object gives its brick handle back.
    nFANTOM100_iNXT_destroyFile(nxt, files[0], &status);
    EXPECT_EQ(status, NXT_OK);
    nFANTOM100_iFile_openForRead(files[16], &status);
    EXPECT_EQ(status, NXT_OK);
}

TEST_F(SimSocket, FileIteratorListsNewestFirstAndFreesItsSearchHandle) {
    nxtsim::BrickConfig config;
    config.settingsFile = false;
    serve(config);
    const std::vector<std::string> names = {"b.rso", "a.rxe", "c.ric", "d.txt"};
    for (const std::string& name : names) ASSERT_TRUE(brick_->addFile(name, patternBytes(name.size() * 10)));
    const int32_t nxt = openFirstBrick();
    int32_t status = 0;

    std::vector<std::string> listed;
    const int32_t iterator = nFANTOM100_iNXT_createFileIterator(nxt, "*.*", &status);
    ASSERT_EQ(status, NXT_OK);
    while (status == NXT_OK) {
        char name[NXT_NAME_BUFFER_SIZE];
        nFANTOM100_iFileIterator_getName(iterator, name, &status);
        EXPECT_EQ(nFANTOM100_iFileIterator_getSize(iterator, &status), std::strlen(name) * 10);
        listed.push_back(name);
        nFANTOM100_iFileIterator_advance(iterator, &status);
    }
    EXPECT_EQ(status, NXT_ERR_BRICK_FILE_NOT_FOUND);
    EXPECT_EQ(listed, std::vector<std::string>(names.rbegin(), names.rend()));
    nFANTOM100_iNXT_destroyFileIterator(nxt, iterator, &status);
    EXPECT_EQ(status, NXT_OK);

    // More searches than the brick has handles: each one, ended early or not, gives its back.
    for (int i = 0; i < 20; ++i) {
        const int32_t partial = nFANTOM100_iNXT_createFileIterator(nxt, "*.*", &status);
        ASSERT_EQ(status, NXT_OK) << "search " << i << ": " << nxtStatusName(status);
        nFANTOM100_iNXT_destroyFileIterator(nxt, partial, &status);
        ASSERT_EQ(status, NXT_OK);
    }
    EXPECT_EQ(nFANTOM100_iNXT_createFileIterator(nxt, "*.zzz", &status), 0);
    EXPECT_EQ(status, NXT_ERR_BRICK_FILE_NOT_FOUND);
}

TEST_F(SimSocket, ModuleIteratorWalksTheFirmwareModules) {
    serve();
    const int32_t nxt = openFirstBrick();
    int32_t status = 0;
    const int32_t iterator = nFANTOM100_iNXT_createModuleIterator(nxt, "*.*", &status);
    ASSERT_EQ(status, NXT_OK) << nxtStatusName(status);

    // Only one module search at a time on a brick.
    EXPECT_EQ(nFANTOM100_iNXT_createModuleIterator(nxt, "*.*", &status), 0);
    EXPECT_EQ(status, NXT_ERR_BRICK_NO_MORE_HANDLES);

    std::vector<std::string> names;
    std::vector<uint32_t> ids;
    status = NXT_OK;
    while (status == NXT_OK) {
        char name[NXT_NAME_BUFFER_SIZE];
        nFANTOM100_iModuleIterator_getName(iterator, name, &status);
        const int32_t module = nFANTOM100_iModuleIterator_getModule(iterator, &status);
        ASSERT_EQ(status, NXT_OK);
        EXPECT_EQ(nFANTOM100_iModule_getModuleSize(module, &status), 0u);
        ids.push_back(nFANTOM100_iModule_getModuleID(module, &status));
        nFANTOM100_iNXT_destroyModule(nxt, module, &status);
        EXPECT_EQ(status, NXT_OK);
        names.push_back(name);
        nFANTOM100_iFileIterator_advance(iterator, &status);  // module iterators too
    }
    EXPECT_EQ(status, NXT_ERR_BRICK_MODULE_NOT_FOUND);
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names[0], "Comm.mod");
    EXPECT_EQ(ids[0], 0x00050001u);
    EXPECT_EQ(names[5], "Low Speed.mod");
    EXPECT_EQ(names[10], "Ui.mod");
    nFANTOM100_iNXT_destroyFileIterator(nxt, iterator, &status);
    EXPECT_EQ(status, NXT_OK);

    // The search handle was given back at the end of the list.
    const int32_t again = nFANTOM100_iNXT_createModuleIterator(nxt, "*.*", &status);
    EXPECT_EQ(status, NXT_OK);
    nFANTOM100_iNXT_destroyFileIterator(nxt, again, &status);  // before the end: CLOSE MODULE HANDLE
    EXPECT_EQ(status, NXT_OK);
    nFANTOM100_iNXT_createModuleIterator(nxt, "Sound.mod", &status);
    EXPECT_EQ(status, NXT_OK);
}

TEST_F(SimSocket, BluetoothBrickPairsOnlyWithItsPasskey) {
    nxtsim::BrickConfig config;
    config.attachment = nxtsim::Attachment::Bluetooth;
    config.passkey = "6093";
    serve(config);
    EXPECT_TRUE(resourceNames(0).empty());
    ASSERT_EQ(resourceNames(1), std::vector<std::string>{"BTH::SIM::0016530A757B"});

    char paired[NXT_NAME_BUFFER_SIZE];
    int32_t status = 0;
    nFANTOM100_pairBluetooth("BTH::SIM::0016530A757B", "1234", paired, &status);
    EXPECT_EQ(status, NXT_ERR_BT_AUTH_FAILED);
    EXPECT_FALSE(brick_->paired());
    nFANTOM100_pairBluetooth("BTH::SIM::0016530A757B", "", paired, &status);
    EXPECT_EQ(status, NXT_ERR_BT_INVALID_PASSKEY);
    nFANTOM100_pairBluetooth("USB::SIM::0016530A757B", "6093", paired, &status);
    EXPECT_EQ(status, NXT_ERR_INVALID_ARGUMENT);

    nFANTOM100_pairBluetooth("BTH::SIM::0016530A757B", "6093", paired, &status);
    ASSERT_EQ(status, NXT_OK);
    EXPECT_STREQ(paired, "BTH::SIM::0016530A757B");
    EXPECT_TRUE(brick_->paired());

    const int32_t nxt = openFirstBrick(1);
    ASSERT_GT(nxt, 0);
    uint8_t protocolMinor = 0;
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, &protocolMinor, nullptr, nullptr, &status);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_EQ(protocolMinor, 124);
}

// Over Bluetooth the brick answers READ IO MAP from its one 128-byte buffer: 119 bytes of the map
// a telegram, where USB carries 55; the bytes are the same either way.
TEST_F(SimSocket, IoMapReadsTakeWhatTheLinksBufferHolds) {
    std::vector<uint8_t> read[2];
    for (const bool bluetooth : {false, true}) {
        SCOPED_TRACE(bluetooth ? "Bluetooth" : "USB");
        const int32_t nxt = serveAndOpen(bluetooth);
        ASSERT_GT(nxt, 0);
        int32_t status = 0;
        const int32_t search = nFANTOM100_iNXT_createModuleIterator(nxt, "Display.mod", &status);
        ASSERT_EQ(status, NXT_OK);
        const int32_t module = nFANTOM100_iModuleIterator_getModule(search, &status);
        ASSERT_EQ(status, NXT_OK);
        nFANTOM100_iNXT_destroyFileIterator(nxt, search, &status);
        std::vector<uint8_t>& bytes = read[bluetooth ? 1 : 0];
        bytes.assign(1000, 0xAA);
        const uint32_t before = brick_->telegramCount();
        EXPECT_EQ(nFANTOM100_iModule_readIOMap(module, 100, 1000, bytes.data(), &status), 1000u);
        EXPECT_EQ(status, NXT_OK);
        EXPECT_EQ(brick_->telegramCount() - before, bluetooth ? 9u : 19u);  // ceil(1000 / 119), / 55
        nFANTOM100_iNXT_destroyModule(nxt, module, &status);
        nFANTOM100_destroyNXT(nxt, &status);
    }
    EXPECT_EQ(read[0], read[1]);
}

// A user types the passkey on the brick's buttons (about five seconds for four digits): the
// pairing waits for that, well past an ordinary reply's timeout.
TEST_F(SimSocket, PairingWaitsForTheUserTypingThePasskeyOnTheBrick) {
    nxtsim::BrickConfig config;
    config.attachment = nxtsim::Attachment::Bluetooth;
    config.pairingDelayMilliseconds = nxtdriver::kStreamReplyTimeoutMs + 500;
    serve(config);
    char paired[NXT_NAME_BUFFER_SIZE];
    int32_t status = 0;
    nFANTOM100_pairBluetooth("BTH::SIM::0016530A757B", "1234", paired, &status);
    EXPECT_EQ(status, NXT_OK);
    EXPECT_TRUE(brick_->paired());
}

}  // namespace
