// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the BlueZ side that need no bus: the RFCOMM socket address as the kernel reads it,
// address parsing, the errno table of the data connection, the BlueZ error table, and what
// counts as an NXT.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "bluetooth.h"
#include "bluez/bluez_objects.h"
#include "bluez/bluez_status.h"
#include "bluez/rfcomm_socket.h"
#include "nxt_driver.h"

namespace {

using namespace nxtdriver::bluez;

TEST(RfcommAddress, LaysOutFamilyReversedAddressAndChannelAsTheKernelReadsThem) {
    std::array<uint8_t, 6> bytes{};
    ASSERT_TRUE(parseBluetoothAddress("00:16:53:0a:75:7B", &bytes));
    const RfcommSocketAddress address = makeRfcommAddress(bytes, kNxtRfcommChannel);
    const uint8_t expected[10] = {0x1F, 0x00, 0x7B, 0x75, 0x0A, 0x53, 0x16, 0x00, 0x01, 0x00};
    uint8_t actual[10];
    std::memcpy(actual, &address, sizeof actual);
    EXPECT_EQ(0, std::memcmp(expected, actual, sizeof expected));
}

TEST(RfcommAddress, RejectsTextThatIsNoAddress) {
    for (const char* text : {"", "00:16:53:0A:75", "00-16-53-0A-75-7B", "00:16:53:0A:75:7G",
                             "00:16:53:0A:75:7B:", "0:16:53:0A:75:7BB", " 00:16:53:0A:75:7B"}) {
        std::array<uint8_t, 6> bytes{};
        EXPECT_FALSE(parseBluetoothAddress(text, &bytes)) << text;
        int32_t status = 0;
        EXPECT_EQ(-1, nxtdriver::bluetooth::connectRfcomm(text, 100, &status)) << text;
        EXPECT_EQ(NXT_ERR_INVALID_ARGUMENT, status) << text;
    }
}

TEST(RfcommConnect, WithoutBluetoothInTheKernelReportsBluetoothUnavailable) {
    const int probe = socket(kAddressFamilyBluetooth, SOCK_STREAM, kProtocolRfcomm);
    if (probe >= 0) {
        close(probe);
        GTEST_SKIP() << "this kernel has Bluetooth sockets; connecting would page a real address";
    }
    ASSERT_EQ(EAFNOSUPPORT, errno);
    int32_t status = 0;
    EXPECT_EQ(-1, nxtdriver::bluetooth::connectRfcomm("00:16:53:0A:75:7B", 1000, &status));
    EXPECT_EQ(NXT_ERR_BT_UNAVAILABLE, status);
}

TEST(RfcommConnect, TheConnectorSeamReplacesTheSocketAndCanBeRestored) {
    std::string askedAddress;
    int askedTimeoutMs = 0;
    nxtdriver::bluetooth::setRfcommConnector([&](const std::string& address, int timeoutMs, int32_t* status) {
        askedAddress = address;
        askedTimeoutMs = timeoutMs;
        *status = NXT_ERR_BT_NOT_PAIRED;
        return -1;
    });
    int32_t status = 0;
    EXPECT_EQ(-1, nxtdriver::bluetooth::connectRfcomm("00:16:53:0A:75:7B", 4321, &status));
    EXPECT_EQ(NXT_ERR_BT_NOT_PAIRED, status);
    EXPECT_EQ("00:16:53:0A:75:7B", askedAddress);
    EXPECT_EQ(4321, askedTimeoutMs);
    nxtdriver::bluetooth::setRfcommConnector({});
    askedAddress.clear();
    nxtdriver::bluetooth::connectRfcomm("bad", 10, &status);
    EXPECT_TRUE(askedAddress.empty());
    EXPECT_EQ(NXT_ERR_INVALID_ARGUMENT, status);
}

// What each socket error means for a brick, as BlueZ and the kernel report them.
TEST(RfcommErrors, EachSocketErrorBecomesTheStatusThatExplainsIt) {
    const struct {
        int error;
        int32_t status;
    } cases[] = {
        {EHOSTDOWN, NXT_ERR_BT_UNREACHABLE},    {EACCES, NXT_ERR_BT_AUTH_FAILED},
        {EBADE, NXT_ERR_BT_NOT_PAIRED},         {ETIMEDOUT, NXT_ERR_TIMEOUT},
        {EAFNOSUPPORT, NXT_ERR_BT_UNAVAILABLE}, {EHOSTUNREACH, NXT_ERR_BT_UNAVAILABLE},
        {ECONNRESET, NXT_ERR_LINK_LOST},        {ECONNREFUSED, NXT_ERR_OPEN_FAILED},
        {EMFILE, NXT_ERR_OPEN_FAILED},
    };
    for (const auto& c : cases) EXPECT_EQ(c.status, statusFromRfcommErrno(c.error)) << std::strerror(c.error);
}

// Pair() failures the user must tell apart (wrong PIN, nobody at the brick, brick off, device gone
// ...) each give a status of their own; "already paired" is success.
TEST(BluezErrors, EachPairingFailureHasItsOwnStatusAndAlreadyPairedIsSuccess) {
    EXPECT_EQ(NXT_OK, statusFromBluezError("org.bluez.Error.AlreadyExists"));
    const char* failures[] = {
        "org.bluez.Error.AuthenticationFailed",
        "org.bluez.Error.AuthenticationTimeout",
        "org.bluez.Error.AuthenticationRejected",
        "org.bluez.Error.AuthenticationCanceled",
        "org.bluez.Error.ConnectionAttemptFailed",
        "org.bluez.Error.InProgress",
        "org.bluez.Error.Failed",
        "org.freedesktop.DBus.Error.UnknownObject",
    };
    std::map<int32_t, std::string> seen;
    for (const char* name : failures) {
        const int32_t status = statusFromBluezError(name);
        EXPECT_LT(status, 0) << name;
        const auto [it, fresh] = seen.emplace(status, name);
        EXPECT_TRUE(fresh) << name << " shares status " << status << " with " << it->second;
    }
    EXPECT_EQ(NXT_ERR_BT_UNKNOWN_DEVICE, statusFromBluezError("org.freedesktop.DBus.Error.UnknownObject"));
    // A name BlueZ may add later is still a failure.
    EXPECT_EQ(NXT_ERR_BT_FAILED, statusFromBluezError("org.bluez.Error.SomethingNew"));
}

TEST(NxtRecognition, ByToyRobotClassWhateverTheServiceBitsOrByLegoAddress) {
    const struct {
        const char* address;
        std::optional<uint32_t> classOfDevice;
        bool nxt;
    } cases[] = {
        {"12:34:56:78:9A:BC", 0x000804, true},   // Toy, Robot
        {"12:34:56:78:9A:BC", 0x200807, true},   // service and format bits do not matter
        {"12:34:56:78:9A:BC", 0x000808, false},  // Toy, Vehicle
        {"12:34:56:78:9A:BC", 0x5a020c, false},  // a smartphone
        {"12:34:56:78:9A:BC", std::nullopt, false},
        {"00:16:53:0A:75:7B", std::nullopt, true},  // LEGO, class not known yet
        {"00:16:54:0A:75:7B", std::nullopt, false},
    };
    for (const auto& c : cases) {
        DeviceRecord device;
        device.address = c.address;
        device.classOfDevice = c.classOfDevice;
        EXPECT_EQ(c.nxt, looksLikeNxt(device)) << c.address << " class " << c.classOfDevice.value_or(0);
    }
}

}  // namespace
