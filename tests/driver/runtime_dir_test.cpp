// SPDX-License-Identifier: GPL-3.0-or-later
// Discovery without a brick to talk to: the simulator socket names, when the runtime folder is
// trusted, and the order and form of the resource names a search lists (fake USB devices, files
// standing in for RFCOMM ttys, bound sockets standing in for simulators).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>

#include "fake_usb.h"
#include "nxt_driver.h"
#include "sim_runtime_dir.h"
#include "test_support.h"

using namespace drivertest;
using namespace nxtdriver;

namespace {

// Checks parsing in both directions: an accepted name must give the expected parts, and building a
// name from those parts must give back the same text.
TEST(SimSocketNames, OnlyWellFormedNamesCount) {
    // For rejected names the attachment and port are mere fillers and are not compared. The rows
    // com1, com8, com0 and com9 mark both ends of the allowed port range.
    struct Case {
        const char* fileName;
        bool valid;
        SimAttachment attachment;
        int comPort;
    } cases[] = {
        {"usb-0016530A757B.sock", true, SimAttachment::Usb, 0},
        {"com1-0016530A757B.sock", true, SimAttachment::Serial, 1},
        {"com8-0016530A757B.sock", true, SimAttachment::Serial, 8},
        {"bth-0016530A757B.sock", true, SimAttachment::Bluetooth, 0},
        {"com9-0016530A757B.sock", false, {}, 0},
        {"com0-0016530A757B.sock", false, {}, 0},
        {"usb-0016530a757b.sock", false, {}, 0},  // lower-case hex
        {"usb-0016530A757.sock", false, {}, 0},   // eleven digits
        {"usb-0016530A757B.socket", false, {}, 0},
        {"usb-../../etc/x.sock", false, {}, 0},
        {"tty-0016530A757B.sock", false, {}, 0},
    };
    for (const Case& c : cases) {
        const std::optional<SimSocket> socket = parseSimSocketName(c.fileName);
        // Fatal, so the lines below can rely on the optional holding a value whenever the row is
        // marked valid.
        ASSERT_EQ(socket.has_value(), c.valid) << c.fileName;
        if (!socket) continue;
        EXPECT_EQ(socket->attachment, c.attachment) << c.fileName;
        EXPECT_EQ(socket->comPort, c.comPort) << c.fileName;
        EXPECT_EQ(socket->address, "0016530A757B");
        EXPECT_EQ(simSocketFileName(socket->attachment, socket->comPort, socket->address), c.fileName);
    }
}

// A bound Unix socket file, closed (the file stays) at once: enough for a listing.
void makeSocketFile(const std::string& path) {
    // The ASSERTs in this helper return from the helper only; the calling test records the failure
    // and carries on.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroed first, and the copy stops one byte short of the array, so the path stays terminated.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    // It is bind that creates the file. Nothing listens on it, so such an entry can be listed but
    // not connected to.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << path;
    close(fd);
}

// The defaults describe an NXT that may be opened; a test overrides only what makes its device
// special.
FakeUsb::Device usbDevice(uint8_t bus, uint8_t address, std::string serial, bool accessDenied = false,
                          uint16_t productId = 0x0002) {
    FakeUsb::Device device;
    device.busNumber = bus;
    device.deviceAddress = address;
    device.serial = std::move(serial);
    device.accessDenied = accessDenied;
    device.productId = productId;
    return device;
}

// Makes a regular file, which serves as an RFCOMM tty or, under a .sock name, as an entry that is
// no socket.
void makePlainFile(const std::string& path) { std::ofstream(path) << "x"; }

// Collects names through the public iterator, which already stands on the first brick when
// created. With two bricks the loop reads, advances, reads, and the second advance ends it with
// NXT_ERR_NO_MORE_BRICKS. A search that fails to start gives an empty list, so a test that cares
// about the reason must call createNXTIterator itself.
std::vector<std::string> listResourceNames(uint8_t bluetooth) {
    std::vector<std::string> names;
    int32_t status = 0;
    const int32_t iterator = nFANTOM100_createNXTIterator(bluetooth, 0, &status);
    if (status != NXT_OK) return names;
    while (status == NXT_OK) {
        char name[NXT_NAME_BUFFER_SIZE];
        nFANTOM100_iNXTIterator_getName(iterator, name, &status);
        names.push_back(name);
        nFANTOM100_iNXTIterator_advance(iterator, &status);
    }
    // Any other status would mean the walk broke off early and the list may be incomplete.
    EXPECT_EQ(status, NXT_ERR_NO_MORE_BRICKS);
    nFANTOM100_destroyNXTIterator(iterator, &status);
    return names;
}

// Points each source of bricks at something the test controls: a fake USB bus, a folder for
// simulator sockets and a prefix for ttys. The environment is set before session_ is constructed
// and restored after it is gone, because members are destroyed in reverse order.
class Discovery : public ::testing::Test {
protected:
    void SetUp() override {
        sims_ = temp_.path() + "/sims";
        // Mode 0700 is part of the setup: a folder the group may enter is ignored, and every
        // simulator in it would vanish from the lists.
        ASSERT_EQ(mkdir(sims_.c_str(), 0700), 0);
        ttys_ = temp_.path() + "/ttys";
        ASSERT_EQ(mkdir(ttys_.c_str(), 0700), 0);
    }

    TempDir temp_;
    std::string sims_, ttys_;
    FakeUsb usb_;
    ScopedEnv simDir_{"NXT_SIM_DIR", temp_.path() + "/sims"};
    // A prefix rather than a folder: the device number follows it directly, as in rfcomm0.
    ScopedEnv rfcomm_{"NXT_RFCOMM_PREFIX", temp_.path() + "/ttys/rfcomm"};
    DriverSession session_;
};

// Simulators are created out of order, and their addresses run against the order of their names,
// so only sorting by the full name gives the expected list. Three entries must be missing: the USB
// device with another product id, the plain file named like a socket, and other.sock.
TEST_F(Discovery, ListsUsbThenSerialThenSimulatorsSortedByName) {
    usb_.addDevice(usbDevice(1, 4, "0016530A757B"));
    usb_.addDevice(usbDevice(2, 9, "", true));
    usb_.addDevice(usbDevice(1, 5, "IRTOWER", false, 0x0001));  // not an NXT
    makePlainFile(ttys_ + "/rfcomm0");
    makePlainFile(ttys_ + "/rfcomm2");
    makeSocketFile(sims_ + "/usb-00165300000A.sock");
    makeSocketFile(sims_ + "/com3-00165300000B.sock");
    makeSocketFile(sims_ + "/bth-00165300000C.sock");
    makePlainFile(sims_ + "/usb-00165300000D.sock");  // not a socket
    makeSocketFile(sims_ + "/other.sock");

    // The tty number is one below the port, so rfcomm0 is COM1 and rfcomm2 is COM3. COM3 may
    // appear twice, as a tty and as a simulator. The USB device without access rights has no
    // readable serial and is listed as UNKNOWN.
    const std::vector<std::string> withoutBluetooth = {
        "USB0::0X0694::0X0002::0016530A757B::RAW",
        "USB1::0X0694::0X0002::UNKNOWN::RAW",
        "COM1::" + ttys_ + "/rfcomm0",
        "COM3::" + ttys_ + "/rfcomm2",
        "COM3::SIM::00165300000B",
        "USB::SIM::00165300000A",
    };
    EXPECT_EQ(listResourceNames(0), withoutBluetooth);
    std::vector<std::string> withBluetooth = withoutBluetooth;
    // Position 4 is just behind the two USB and two serial names, and BTH sorts before COM3 among
    // the simulators. RFCOMM ttys are listed with or without the Bluetooth flag.
    withBluetooth.insert(withBluetooth.begin() + 4, "BTH::SIM::00165300000C");
    EXPECT_EQ(listResourceNames(1), withBluetooth);
}

// The first listing proves that the simulator is found while the folder is private, so the empty
// results below can only come from the changed mode or the link.
TEST_F(Discovery, UntrustedRuntimeFolderIsIgnored) {
    makeSocketFile(sims_ + "/usb-00165300000A.sock");
    ASSERT_EQ(listResourceNames(0).size(), 1u);

    ASSERT_EQ(chmod(sims_.c_str(), 0750), 0);  // others of the group may enter
    int32_t status = 0;
    // An ignored folder looks the same as an empty one: no iterator, and no error of its own.
    EXPECT_EQ(nFANTOM100_createNXTIterator(0, 0, &status), 0);
    EXPECT_EQ(status, NXT_ERR_NO_BRICK_FOUND);
    // Private again, so that the next check fails on the symbolic link alone.
    ASSERT_EQ(chmod(sims_.c_str(), 0700), 0);

    const std::string link = temp_.path() + "/link";
    ASSERT_EQ(symlink(sims_.c_str(), link.c_str()), 0);
    ScopedEnv viaLink("NXT_SIM_DIR", link);
    EXPECT_TRUE(listResourceNames(0).empty());
}

// Someone who may rename entries of a folder above the runtime folder can put a folder of their
// own, with a brick of their own, in its place.
TEST_F(Discovery, RuntimeFolderIsTrustedOnlyInsideFoldersNoOneElseCanChange) {
    struct Case {
        const char* label;
        mode_t parentMode;
        uid_t parentOwner;  // -1: this user
        bool trusted;
    };
    // Write permission for group or others on the parent is enough to lose trust, unless the
    // sticky bit is set: then only the owner of an entry, the owner of the folder or root may
    // rename it. A parent owned by another user fails even at 0755, because its owner can always
    // change it.
    std::vector<Case> cases = {
        {"private parent", 0700, static_cast<uid_t>(-1), true},
        {"others may read", 0755, static_cast<uid_t>(-1), true},
        {"others may write", 0777, static_cast<uid_t>(-1), false},
        {"group may write", 0775, static_cast<uid_t>(-1), false},
        {"others may write, sticky", 01777, static_cast<uid_t>(-1), true},
    };
    // Handing a folder to another user takes root.
    if (geteuid() == 0) cases.push_back({"another user's parent", 0755, 65534, false});
    // The runtime folder itself stays private and owned by this user in every row; only its parent
    // varies.
    const std::string parent = temp_.path() + "/parent";
    const std::string dir = parent + "/nxt-sim";
    ASSERT_EQ(mkdir(parent.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    makeSocketFile(dir + "/usb-00165300000A.sock");
    ScopedEnv inParent("NXT_SIM_DIR", dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // An id of -1 tells chown to leave that id as it is, so most rows keep the present owner.
        ASSERT_EQ(chown(parent.c_str(), c.parentOwner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(chmod(parent.c_str(), c.parentMode), 0);
        EXPECT_EQ(isTrustedRuntimeDir(dir), c.trusted);
        // Asks the driver as well as the check itself, so a search that skipped the check would be
        // noticed.
        EXPECT_EQ(listResourceNames(0).size(), c.trusted ? 1u : 0u);
        // Takes the parent back, so the next row starts from a folder of this user.
        ASSERT_EQ(chown(parent.c_str(), getuid(), static_cast<gid_t>(-1)), 0);
    }
    ASSERT_EQ(chmod(parent.c_str(), 0700), 0);
}

// A brick served by another user from a socket in the trusted folder (put there after the folder
// was checked) is refused on the connected socket itself.
TEST_F(Discovery, SimulatorOfAnotherUserIsRefusedAtConnect) {
    if (geteuid() != 0) GTEST_SKIP() << "serving as another user takes root";
    const std::string path = sims_ + "/usb-00165300000A.sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    // The child writes one byte once it is listening, which spares the parent from guessing how
    // long to wait.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The listener's credentials are those it has when it starts to listen.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        // Binding while still root makes the socket file belong to this user, so the folder and
        // the file look right and only the connection reveals the other user.
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) _exit(1);
        // The group has to change first, since after setuid the process no longer has the right to
        // change it.
        if (setgid(65534) != 0 || setuid(65534) != 0 || listen(fd, 4) != 0) _exit(1);
        const char one = 1;
        if (write(ready[1], &one, 1) != 1) _exit(1);
        // Keeps the listener alive until the parent kills it. The child leaves through _exit, so
        // it never runs the test program's own exit handling.
        pause();
        _exit(0);
    }
    // The parent must drop its copy of the write end. Otherwise a child that exits early would not
    // end the pipe, and the read below would block for good.
    close(ready[1]);
    char byte = 0;
    const bool listening = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    int32_t status = 0;
    // Starts at -1 so that the 0 expected below can only come from the refused open.
    int32_t nxt = -1;
    if (listening) {
        // The search itself succeeds, as it does not see who serves the socket; the refusal comes
        // when the brick is opened.
        const int32_t iterator = nFANTOM100_createNXTIterator(0, 0, &status);
        EXPECT_EQ(status, NXT_OK);
        nxt = nFANTOM100_iNXTIterator_getNXT(iterator, &status);
    }
    // The child is ended and reaped before the fatal check, which would otherwise return from the
    // test and leave it paused.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(listening);
    EXPECT_EQ(nxt, 0);
    EXPECT_EQ(status, NXT_ERR_ACCESS_DENIED);
}

// Missing rights do not hide the brick from the search. They show only on opening, which gives
// handle 0 and a status that names the cause.
TEST_F(Discovery, UsbBrickWithoutRightsIsListedButRefusesToOpen) {
    usb_.addDevice(usbDevice(2, 9, "", true));
    int32_t status = 0;
    const int32_t iterator = nFANTOM100_createNXTIterator(0, 0, &status);
    ASSERT_EQ(status, NXT_OK);
    EXPECT_EQ(nFANTOM100_iNXTIterator_getNXT(iterator, &status), 0);
    EXPECT_EQ(status, NXT_ERR_ACCESS_DENIED);
}

}  // namespace
