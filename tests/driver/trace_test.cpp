// SPDX-License-Identifier: GPL-3.0-or-later
// The wire trace against a simulated brick: NXT_TRACE=<file> gets every exchange in hex with its
// status name and the errno of a failed system call, and never the pairing or its passkey.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>

#include "sim_fixture.h"
#include "support/file_bytes.h"

using namespace drivertest;

namespace {

class Trace : public SimFixture {
protected:
    // The trace setting is read when the driver starts, so the fixture's driver is restarted.
    void startTracing() {
        sdk_close();
        sdk_init();
    }
    std::string traceText() const {
        const std::vector<uint8_t> bytes = testsupport::readFileBytes(traceFile_);
        return std::string(bytes.begin(), bytes.end());
    }

    TempDir traceDir_;
    const std::string traceFile_ = traceDir_.file("trace.log");
    ScopedEnv traceSetting_{"NXT_TRACE", traceFile_};
};

TEST_F(Trace, ExchangesAreWrittenInHexButNeverThePairing) {
    nxtsim::BrickConfig config;
    config.attachment = nxtsim::Attachment::Bluetooth;
    const std::string passkey = "Qz7Wv3";
    config.passkey = passkey;
    serve(config);
    startTracing();

    char paired[NXT_NAME_BUFFER_SIZE];
    int32_t status = 0;
    nFANTOM100_pairBluetooth("BTH::SIM::0016530A757B", passkey.c_str(), paired, &status);
    ASSERT_EQ(status, NXT_OK);
    const int32_t nxt = openFirstBrick(1);
    ASSERT_GT(nxt, 0);
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, nullptr, nullptr, nullptr, &status);
    ASSERT_EQ(status, NXT_OK);
    int32_t file = nFANTOM100_iNXT_createFile(nxt, "none.rso", &status);
    nFANTOM100_iFile_openForRead(file, &status);
    EXPECT_EQ(status, NXT_ERR_BRICK_FILE_NOT_FOUND);

    const std::string trace = traceText();
    EXPECT_NE(trace.find("> 01 88 < 02 88 00 7C 01 1D 01 = NXT_OK"), std::string::npos) << trace;
    EXPECT_NE(trace.find("< 02 86 87 00"), std::string::npos) << trace;  // looked up first, never opened
    EXPECT_NE(trace.find(" 00 00 = NXT_OK, brick BRICK_FILE_NOT_FOUND"), std::string::npos) << trace;
    // Neither the passkey as text nor in hex, nor the pairing frame's head.
    EXPECT_EQ(trace.find(passkey), std::string::npos) << trace;
    EXPECT_EQ(trace.find(toHex(std::vector<uint8_t>(passkey.begin(), passkey.end()))), std::string::npos)
        << trace;
    EXPECT_EQ(trace.find("FE 50"), std::string::npos) << trace;
}

// SET BRICK NAME answers before the Bluetooth chip has the name; a link given back right after
// that reply has left a brick's Bluetooth stuck. The trace of a rename and the end of the link
// ends with one more answered telegram after SET BRICK NAME.
TEST_F(Trace, ARenameOverBluetoothEndsWithAnAnsweredTelegram) {
    for (const bool bluetooth : {true, false}) {
        SCOPED_TRACE(bluetooth ? "Bluetooth" : "USB");
        startTracing();
        const int32_t nxt = serveAndOpen(bluetooth);
        ASSERT_GT(nxt, 0);
        int32_t status = 0;
        nFANTOM100_iNXT_setName(nxt, "Robo", &status);
        EXPECT_EQ(status, NXT_OK);
        nFANTOM100_destroyNXT(nxt, &status);
        EXPECT_EQ(brick_->name(), "Robo");

        std::vector<std::string> exchanges;
        std::istringstream lines(traceText());
        for (std::string line; std::getline(lines, line);)
            if (line.find("> ") != std::string::npos) exchanges.push_back(line);
        ASSERT_FALSE(exchanges.empty());
        const auto rename = std::find_if(exchanges.begin(), exchanges.end(), [](const std::string& l) {
            return l.find("> 01 98 ") != std::string::npos;
        });
        ASSERT_NE(rename, exchanges.end());
        EXPECT_NE(rename->find("< 02 98 00 = NXT_OK"), std::string::npos) << *rename;
        if (bluetooth) {
            ASSERT_EQ(exchanges.end() - rename, 2) << "one exchange after SET BRICK NAME, and the last";
            EXPECT_NE(exchanges.back().find("> 01 9B < 02 9B 00 52 6F 62 6F 00"), std::string::npos)
                << exchanges.back();
        } else {
            EXPECT_EQ(exchanges.end() - rename, 1) << "over USB nothing more is needed";
        }
        std::remove(traceFile_.c_str());
    }
}

TEST_F(Trace, AFailedSystemCallGivesItsErrno) {
    // A socket left behind by a simulator that died: found, but nobody accepts on it.
    const std::string path = temp_.file("usb-0016530A757B.sock");
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
    startTracing();

    int32_t status = 0;
    const int32_t iterator = nFANTOM100_createNXTIterator(0, 1000, &status);
    ASSERT_EQ(status, NXT_OK);
    nFANTOM100_iNXTIterator_getNXT(iterator, &status);
    EXPECT_EQ(status, NXT_ERR_OPEN_FAILED);
    nFANTOM100_destroyNXTIterator(iterator, &status);

    const std::string trace = traceText();
    const std::string expected =
        "errno " + std::to_string(ECONNREFUSED) + " (" + std::strerror(ECONNREFUSED) + ")";
    EXPECT_NE(trace.find(expected + " = NXT_ERR_OPEN_FAILED"), std::string::npos) << trace;
}

// Files the trace must not go into: one another user made where the trace was asked for (it
// would get the user's files), one others may write, a symbolic link, a FIFO (which would hang
// the program at open, or take the trace elsewhere). Runs as root, to give a file away.
enum class TraceTarget {
    OwnFile,
    OtherUsersFile,
    GroupWritable,
    SymbolicLink,
    FifoWithoutReader,
    FifoWithReader
};

struct TargetCase {
    const char* label;
    TraceTarget target;
    bool traced;
};

// A failing case prints its name, not its bytes.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.label; }

class TraceTargets : public Trace, public testing::WithParamInterface<TargetCase> {};

TEST_P(TraceTargets, OnlyAPrivateRegularFileOfTheUserGetsTheTrace) {
    const std::string elsewhere = traceDir_.file("elsewhere.log");
    int reader = -1;
    switch (GetParam().target) {
        case TraceTarget::OwnFile:
            break;
        case TraceTarget::OtherUsersFile:
            ASSERT_TRUE(testsupport::writeFileBytes(traceFile_, {}));
            ASSERT_EQ(chown(traceFile_.c_str(), 4242, 4242), 0) << "run as root";
            break;
        case TraceTarget::GroupWritable:
            ASSERT_TRUE(testsupport::writeFileBytes(traceFile_, {}));
            ASSERT_EQ(chmod(traceFile_.c_str(), 0620), 0);
            break;
        case TraceTarget::SymbolicLink:
            ASSERT_TRUE(testsupport::writeFileBytes(elsewhere, {}));
            ASSERT_EQ(symlink(elsewhere.c_str(), traceFile_.c_str()), 0);
            break;
        case TraceTarget::FifoWithoutReader:
            ASSERT_EQ(mkfifo(traceFile_.c_str(), 0600), 0);
            break;
        case TraceTarget::FifoWithReader:
            ASSERT_EQ(mkfifo(traceFile_.c_str(), 0600), 0);
            reader = open(traceFile_.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
            break;
    }
    serve();
    startTracing();  // returns: nothing waits for a reader
    const int32_t nxt = openFirstBrick();
    ASSERT_GT(nxt, 0);
    int32_t status = 0;
    nFANTOM100_iNXT_getFirmwareVersion(nxt, nullptr, nullptr, nullptr, nullptr, &status);
    ASSERT_EQ(status, NXT_OK);

    std::string written;
    if (reader >= 0) {
        char buffer[256];
        const ssize_t got = read(reader, buffer, sizeof buffer);
        if (got > 0) written.assign(buffer, static_cast<size_t>(got));
        close(reader);
    } else if (GetParam().target == TraceTarget::SymbolicLink) {
        const std::vector<uint8_t> bytes = testsupport::readFileBytes(elsewhere);
        written.assign(bytes.begin(), bytes.end());
    } else if (GetParam().target != TraceTarget::FifoWithoutReader) {
        written = traceText();
    }
    EXPECT_EQ(written.find("nxt-trace") != std::string::npos, GetParam().traced) << written;
    // Only the file asked for is ever replaced by a file of the trace's own: none is made.
    if (GetParam().target == TraceTarget::FifoWithoutReader) {
        struct stat info {};
        ASSERT_EQ(lstat(traceFile_.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, TraceTargets,
    testing::Values(TargetCase{"OwnFile", TraceTarget::OwnFile, true},
                    TargetCase{"OtherUsersFile", TraceTarget::OtherUsersFile, false},
                    TargetCase{"GroupWritable", TraceTarget::GroupWritable, false},
                    TargetCase{"SymbolicLink", TraceTarget::SymbolicLink, false},
                    TargetCase{"FifoWithoutReader", TraceTarget::FifoWithoutReader, false},
                    TargetCase{"FifoWithReader", TraceTarget::FifoWithReader, false}),
    [](const testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.label); });

}  // namespace
