// SPDX-License-Identifier: GPL-3.0-or-later
// Why no brick could be reached, one table row per cause: quarvel-cli run in this process (so
// that a fake USB bus can stand in for libusb) against the situation the row makes, with the exit
// status and the English cause and remedy it must give. The Bluetooth adapter causes need the
// BlueZ stand-in and run through its wrapper; without it they are skipped.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "cli/cli_main.h"
#include "fake_usb.h"
#include "mock_bluez.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

using testsupport::ScopedEnv;

enum class Situation { UsbNoRights, FirmwareUpdateMode, RfcommMissing, RfcommNotReadable, NoBluez };

struct CauseCase {
    const char* label;
    Situation situation;
    std::vector<std::string> args;
    int exitCode;
    std::vector<const char*> told;  // parts of stderr: the cause and its remedy
};

// A failing case prints its name, not its bytes.
void PrintTo(const CauseCase& c, std::ostream* os) { *os << c.label; }

struct CliRun {
    int exitCode;
    std::string out, err;
};

CliRun runCli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int exitCode = runQuarvelCli(args, out, err, false);
    return {exitCode, out.str(), err.str()};
}

// A device node this process may not open for reading and writing, whoever it runs as: root
// passes every file mode, but not a sysfs attribute that is read-only.
bool makeUnopenable(const std::filesystem::path& path) {
    if (geteuid() == 0) {
        std::error_code ignored;
        std::filesystem::create_symlink("/sys/kernel/notes", path, ignored);
    } else {
        std::ofstream(path).put('x');
        chmod(path.c_str(), 0);
    }
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) close(fd);
    return fd < 0 && errno == EACCES;
}

class CliConnectionCause : public testing::Test {
protected:
    testsupport::TempDir root_;
    std::filesystem::path folder_{root_.path()};
    ScopedEnv simDir_{"NXT_SIM_DIR", (folder_ / "sim").string()};
    ScopedEnv rfcomm_{"NXT_RFCOMM_PREFIX", (folder_ / "rfcomm").string()};
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", folder_.string()};
    ScopedEnv config_{"XDG_CONFIG_HOME", (folder_ / "config").string()};
};

class CliConnectionCauses : public CliConnectionCause, public testing::WithParamInterface<CauseCase> {};

TEST_P(CliConnectionCauses, EachCauseIsToldWithItsRemedyAndStatus) {
    const CauseCase& c = GetParam();
    std::filesystem::create_directory(folder_ / "sim");
    std::filesystem::permissions(folder_ / "sim", std::filesystem::perms::owner_all);
    drivertest::FakeUsb usb;
    std::optional<ScopedEnv> bus;
    switch (c.situation) {
        case Situation::UsbNoRights: {
            drivertest::FakeUsb::Device device;
            device.serial = "001653123401";
            device.accessDenied = true;
            usb.addDevice(device);
            break;
        }
        case Situation::FirmwareUpdateMode: {
            drivertest::FakeUsb::Device device;
            device.vendorId = 0x03EB;
            device.productId = 0x6124;
            usb.addDevice(device);
            break;
        }
        case Situation::RfcommMissing:
            break;
        case Situation::RfcommNotReadable:
            if (!makeUnopenable(folder_ / "rfcomm2")) GTEST_SKIP() << "no device node this user cannot open";
            break;
        case Situation::NoBluez:
            bus.emplace("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (folder_ / "no-bus").string());
            break;
    }
    const CliRun result = runCli(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    for (const char* part : c.told) EXPECT_NE(result.err.find(part), std::string::npos) << result.err;
}

const CauseCase kCauses[] = {
    {"UsbBrickWithoutRights",
     Situation::UsbNoRights,
     {"info"},
     5,
     {"may not open the USB brick", "70-quarvel-nxt.rules", "plugdev"}},
    {"FirmwareUpdateMode",
     Situation::FirmwareUpdateMode,
     {"info"},
     5,
     {"firmware-update mode", "write one with quarvel-cli firmware FILE"}},
    {"RfcommMissing",
     Situation::RfcommMissing,
     {"--brick", "COM3", "info"},
     3,
     {"/dev/rfcomm2 does not exist", "sudo rfcomm bind 2"}},
    {"RfcommNotReadable",
     Situation::RfcommNotReadable,
     {"--brick", "com3", "info"},
     5,
     {"may not open /dev/rfcomm2", "group dialout"}},
    {"BluezNotRunning",
     Situation::NoBluez,
     {"--brick", "BTH", "--timeout", "1", "info"},
     3,
     {"BlueZ is not running", "sudo systemctl start bluetooth"}},
    {"BluezNotRunningWhileListing",
     Situation::NoBluez,
     {"list", "--bluetooth", "--timeout", "1"},
     0,
     {"list --bluetooth: Bluetooth is not ready: BlueZ is not running"}},
};

INSTANTIATE_TEST_SUITE_P(Causes, CliConnectionCauses, testing::ValuesIn(kCauses),
                         [](const testing::TestParamInfo<CauseCase>& info) {
                             return std::string(info.param.label);
                         });

// With the BlueZ stand-in as the system bus: BlueZ runs, but its adapter is missing or off.
class CliBluetoothCause : public CliConnectionCause {
protected:
    void SetUp() override {
        if (!bluez_.connected() || !bluez_.clear()) GTEST_SKIP() << "no BlueZ stand-in on the system bus";
    }
    bluetooth_test::MockBluez bluez_;
};

TEST_F(CliBluetoothCause, NoAdapter) {
    const CliRun result = runCli({"--brick", "BTH", "--timeout", "1", "info"});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_NE(result.err.find("BlueZ knows no Bluetooth adapter (plug one in"), std::string::npos)
        << result.err;
}

TEST_F(CliBluetoothCause, AdapterOff) {
    ASSERT_TRUE(bluez_.addAdapter("hci0", false)) << bluez_.lastError();
    const CliRun result = runCli({"--brick", "BTH", "--timeout", "1", "info"});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_NE(result.err.find("the adapter is switched off (bluetoothctl power on"), std::string::npos)
        << result.err;
    const CliRun list = runCli({"list", "--bluetooth", "--timeout", "1"});
    EXPECT_NE(list.err.find("the adapter is switched off"), std::string::npos) << list.err;
}

}  // namespace
