// SPDX-License-Identifier: GPL-3.0-or-later
// connectBrick's walk over the driver's brick search (classes, the first match, pairing, opening)
// and the reason a walk failed, letting go of a brick, classifyResource, and the Bluetooth passkey
// setting with its file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "brick_link.h"
#include "nxt_driver.h"
#include "scripted_driver.h"
#include "support/temp_dir.h"

using testsupport::TempDir;

namespace {

// Drives connectBrick and its relatives against a scripted driver that lists chosen resource names
// and answers with queued statuses. A walk creates a search, classifies each name, pairs first if
// the brick is a Bluetooth one, opens the match and closes the search; the tests check the result,
// the order of those calls and the reason given on failure. Later tests cover how statuses become
// causes, how names are classified and which passkeys are accepted. The passkey and the scripted
// driver outlive a single test, so tests set both to known values before relying on them.
constexpr const char* kUsb = "USB0::0X0694::0X0002::0016530A757B::RAW";
constexpr const char* kUsbSecond = "USB1::0X0694::0X0002::001653112233::RAW";
constexpr const char* kCom2 = "COM2";
// Only COM1 to COM8 are ports of their own; this name falls outside the range and is classed with
// USB, selector 0.
constexpr const char* kCom9 = "COM9";
constexpr const char* kBluetooth = "BTH::Robo::00:16:53:0A:75:7B::5";
// Has a prefix that the classification does not know, which also puts it in class 0.
constexpr const char* kOther = "TCP::10.0.0.1";

// One search result and what the walk must make of it. The bricks are listed in the order in which
// the search yields them, which decides the first match.
struct WalkCase {
    const char* name;
    std::vector<std::string> bricks;
    PortSelector selector;
    // Pairs of a driver operation and its reply. Operations not named here are left to the
    // scripted driver's ordinary answers.
    std::vector<std::pair<std::string, scripted::Reply>> replies;
    int32_t expectedResult;
    // Set when a search existed but no brick was opened. A successful walk closes its search as
    // well, which the test derives from the expected result.
    bool expectClosed;
    bool expectPairing;
    int32_t expectedFailure = 0;  // the reason connectBrickWithReason gives
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class ConnectWalk : public testing::TestWithParam<WalkCase> {
protected:
    // The passkey is shared by the whole process, and the pairing check below expects exactly this
    // one, whatever an earlier test has set.
    void SetUp() override { ASSERT_TRUE(setBluetoothPasskey("6093")); }
};

// Runs the same walk through both entry points, connectBrick and connectBrickWithReason, and
// expects the same brick from each.
TEST_P(ConnectWalk, OpensTheFirstMatchingBrickOrNone) {
    const WalkCase& c = GetParam();
    scripted::Driver& driver = scripted::reset();
    driver.bricks = c.bricks;
    for (const auto& [operation, reply] : c.replies) driver.queue(operation, reply);

    EXPECT_EQ(connectBrick(6, c.selector), c.expectedResult);
    {
        // The second walk gets a newly filled script, because replies queued for the first one
        // have been used up.
        scripted::Driver& again = scripted::reset();
        again.bricks = c.bricks;
        for (const auto& [operation, reply] : c.replies) again.queue(operation, reply);
        const ConnectOutcome outcome = connectBrickWithReason(6, c.selector);
        EXPECT_EQ(outcome.brick, c.expectedResult);
        EXPECT_EQ(outcome.failure, c.expectedFailure);
        // The reason is derived from the failure status alone, so the two fields can never
        // disagree.
        EXPECT_EQ(outcome.reason, failureReasonOf(c.expectedFailure));
    }

    const auto searches = driver.callsOf("createNXTIterator");
    ASSERT_EQ(searches.size(), 1u) << "both calls walk alike";
    const bool bluetooth = c.selector == -1;
    // The numbers depend on the selector only: 1 and 10000 for selector -1, and 0 and 0 for all
    // others, including 9 and -3, which match no brick.
    EXPECT_EQ(searches[0].numbers, (std::vector<int64_t>{bluetooth ? 1 : 0, bluetooth ? 10000 : 0}));
    // A search that opened a brick is closed too: the brick's handle does not need it.
    EXPECT_EQ(driver.callsOf("destroyNXTIterator").size(), c.expectClosed || c.expectedResult > 0 ? 1u : 0u);
    const auto pairings = driver.callsOf("pairBluetooth");
    // An ASSERT, since the first entry is read next whenever pairing is expected.
    ASSERT_EQ(pairings.size(), c.expectPairing ? 1u : 0u);
    if (c.expectPairing) {
        // Pairing takes the full resource name and the passkey in force at that moment.
        EXPECT_EQ(pairings[0].texts, (std::vector<std::string>{kBluetooth, "6093"}));
    }
    // The search is never used again once it is closed; only Bluetooth itself may be asked why
    // it found nothing.
    std::vector<std::string> operations = driver.operations();
    // The question to Bluetooth comes after the search is closed, so if it was asked at all it is
    // the last operation.
    const bool askedBluetooth = !operations.empty() && operations.back() == "checkBluetooth";
    EXPECT_EQ(askedBluetooth, bluetooth && !c.expectPairing && c.expectedResult == 0)
        << "only when none was found";
    // Removed so that the check below can insist on the closing of the search being the last
    // entry.
    if (askedBluetooth) operations.pop_back();
    const auto closed = std::find(operations.begin(), operations.end(), "destroyNXTIterator");
    if (closed != operations.end()) {
        // find gives the first closing call, so requiring it to be last also rules out closing the
        // same search twice.
        EXPECT_EQ(closed + 1, operations.end());
    }
}

// Builds a reply that matters only for its status. A value is added where status and result must
// come together, as in warning 5 with the brick handle 123.
scripted::Reply withStatus(int32_t status, std::optional<int64_t> value = std::nullopt) {
    return {status, value, {}, {}};
}

// The expected handle is kFirstOpenedBrick plus the brick's position in the list, so + 1 means the
// second was opened. Warnings weigh differently at each step: warning 5 on opening still yields
// brick 123, while warning 2 on creating the search or 1 on pairing ends the walk with failure -1.
// A name that cannot be read counts as USB. When a Bluetooth walk finds nothing, the status from
// checkBluetooth replaces the plain NXT_ERR_NO_BRICK_FOUND, so an adapter that is off is reported
// as such.
INSTANTIATE_TEST_SUITE_P(
    Walks, ConnectWalk,
    testing::Values(
        WalkCase{"Com2AfterUsb", {kUsb, kCom2}, 2, {}, scripted::kFirstOpenedBrick + 1, false, false},
        WalkCase{"FirstOfTwoUsb", {kUsb, kUsbSecond}, 0, {}, scripted::kFirstOpenedBrick, false, false},
        WalkCase{"Com9CountsAsUsb", {kCom9, kUsb}, 0, {}, scripted::kFirstOpenedBrick, false, false},
        WalkCase{
            "UnknownPrefixCountsAsUsb", {kOther, kUsb}, 0, {}, scripted::kFirstOpenedBrick, false, false},
        WalkCase{"NoMatchClosesTheSearch", {kUsb, kCom2}, 3, {}, 0, true, false, NXT_ERR_NO_BRICK_FOUND},
        WalkCase{
            "SelectorNineWalksAll", {kUsb, kCom2, kBluetooth}, 9, {}, 0, true, false, NXT_ERR_NO_BRICK_FOUND},
        WalkCase{"SelectorMinusThreeWalksAll", {kUsb, kCom2}, -3, {}, 0, true, false, NXT_ERR_NO_BRICK_FOUND},
        WalkCase{"NoSearchNoWalk", {}, 0, {}, 0, false, false, NXT_ERR_NO_BRICK_FOUND},
        WalkCase{"SearchWarningIsNoSearch",
                 {kUsb},
                 0,
                 {{"createNXTIterator", withStatus(2, scripted::kBrickSearch)}},
                 0,
                 false,
                 false,
                 -1},
        WalkCase{"UnreadableNameCountsAsUsb",
                 {kCom2},
                 0,
                 {{"iNXTIterator_getName", withStatus(NXT_ERR_TIMEOUT)}},
                 scripted::kFirstOpenedBrick,
                 false,
                 false},
        WalkCase{"OpenWarningStillOpens",
                 {kUsb},
                 0,
                 {{"iNXTIterator_getNXT", withStatus(5, 123)}},
                 123,
                 false,
                 false},
        WalkCase{"OpenFailureClosesTheSearch",
                 {kUsb},
                 0,
                 {{"iNXTIterator_getNXT", withStatus(NXT_ERR_OPEN_FAILED, 0)}},
                 0,
                 true,
                 false,
                 NXT_ERR_OPEN_FAILED},
        WalkCase{"BluetoothPairsThenOpens",
                 {kUsb, kBluetooth},
                 -1,
                 {},
                 scripted::kFirstOpenedBrick + 1,
                 false,
                 true},
        WalkCase{"BluetoothNoneFound", {kUsb, kCom2}, -1, {}, 0, true, false, NXT_ERR_NO_BRICK_FOUND},
        WalkCase{"BluetoothNoneFoundWithTheAdapterOff",
                 {kUsb},
                 -1,
                 {{"checkBluetooth", withStatus(NXT_ERR_BT_ADAPTER_OFF)}},
                 0,
                 true,
                 false,
                 NXT_ERR_BT_ADAPTER_OFF},
        WalkCase{"BluetoothNothingAtAllWithoutBluez",
                 {},
                 -1,
                 {{"checkBluetooth", withStatus(NXT_ERR_BT_UNAVAILABLE)}},
                 0,
                 false,
                 false,
                 NXT_ERR_BT_UNAVAILABLE},
        WalkCase{"BluetoothPairingWarningFails",
                 {kBluetooth},
                 -1,
                 {{"pairBluetooth", withStatus(1)}},
                 0,
                 true,
                 true,
                 -1},
        WalkCase{"BluetoothPairingRefused",
                 {kBluetooth},
                 -1,
                 {{"pairBluetooth", withStatus(NXT_ERR_BT_AUTH_FAILED)}},
                 0,
                 true,
                 true,
                 NXT_ERR_BT_AUTH_FAILED},
        WalkCase{"BluetoothOpenFailure",
                 {kBluetooth},
                 -1,
                 {{"iNXTIterator_getNXT", withStatus(NXT_ERR_BT_UNREACHABLE)}},
                 0,
                 true,
                 true,
                 NXT_ERR_BT_UNREACHABLE}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// An unsupported kind gives -1, unlike a walk that opened nothing, which gives 0. A USB brick is
// on offer, so the empty call list shows that the kind is checked first.
TEST(ConnectBrick, RefusesEveryKindButSixWithoutADriverCall) {
    for (const int32_t kind : {5, 0, 7, -6}) {
        scripted::Driver& driver = scripted::reset();
        driver.bricks = {kUsb};
        EXPECT_EQ(connectBrick(kind, 0), -1) << kind;
        EXPECT_TRUE(driver.calls.empty()) << kind;
    }
}

TEST(ConnectBrick, NeverPairsWithTextTheDriverDidNotGive) {
    scripted::Driver& driver = scripted::reset();
    driver.bricks = {kBluetooth};
    // The walk reads the name, the pairing reads it afresh and fails.
    driver.queue("iNXTIterator_getName", {});
    driver.queue("iNXTIterator_getName", withStatus(NXT_ERR_LINK_LOST));
    // The failed second reading ends the walk like any other failure: result 0, no pairing, and
    // the search closed.
    EXPECT_EQ(connectBrick(6, -1), 0);
    EXPECT_TRUE(driver.callsOf("pairBluetooth").empty());
    EXPECT_EQ(driver.callsOf("destroyNXTIterator").size(), 1u);
}

TEST(DisconnectBrick, DestroysTheBrickHandleAndClampsTheStatus) {
    // Success is 1 here, not the 0 the driver reports. Errors pass through unchanged, and a
    // warning such as 3 becomes -1 so that it cannot be mistaken for success.
    for (const auto& [status, expected] : std::vector<std::pair<int32_t, int32_t>>{
             {0, 1}, {NXT_ERR_INVALID_HANDLE, NXT_ERR_INVALID_HANDLE}, {3, -1}}) {
        scripted::Driver& driver = scripted::reset();
        driver.queue("destroyNXT", withStatus(status));
        EXPECT_EQ(disconnectBrick(123), expected) << status;
        ASSERT_EQ(driver.calls.size(), 1u);
        EXPECT_EQ(driver.calls[0].operation, "destroyNXT");
        EXPECT_EQ(driver.calls[0].numbers, std::vector<int64_t>{123});
    }
}

TEST(ConnectFailure, SortsTheDriversStatusesByTheirRemedy) {
    // Statuses that call for the same action share a cause: a failed and a rejected authentication
    // both point at the passkey, a timed-out and a cancelled one at a confirmation that never
    // came. The -1 left over from a warning has no cause of its own and ends up in Other.
    const std::vector<std::pair<int32_t, ConnectFailure>> cases = {
        {0, ConnectFailure::None},
        {NXT_ERR_NO_BRICK_FOUND, ConnectFailure::NoBrickFound},
        {NXT_ERR_ACCESS_DENIED, ConnectFailure::AccessDenied},
        {NXT_ERR_DEVICE_BUSY, ConnectFailure::Busy},
        {NXT_ERR_FIRMWARE_UPDATE_MODE, ConnectFailure::FirmwareUpdateMode},
        {NXT_ERR_BT_UNAVAILABLE, ConnectFailure::BluetoothUnavailable},
        {NXT_ERR_BT_NO_ADAPTER, ConnectFailure::NoBluetoothAdapter},
        {NXT_ERR_BT_ADAPTER_OFF, ConnectFailure::BluetoothAdapterOff},
        {NXT_ERR_BT_AUTH_FAILED, ConnectFailure::PasskeyRefused},
        {NXT_ERR_BT_AUTH_REJECTED, ConnectFailure::PasskeyRefused},
        {NXT_ERR_BT_AUTH_TIMEOUT, ConnectFailure::PairingNotConfirmed},
        {NXT_ERR_BT_AUTH_CANCELED, ConnectFailure::PairingNotConfirmed},
        {NXT_ERR_BT_UNREACHABLE, ConnectFailure::Unreachable},
        {NXT_ERR_TIMEOUT, ConnectFailure::NoAnswer},
        {NXT_ERR_LINK_LOST, ConnectFailure::NoAnswer},
        {NXT_ERR_OPEN_FAILED, ConnectFailure::Other},
        {-1, ConnectFailure::Other},
    };
    for (const auto& [status, expected] : cases) EXPECT_EQ(connectFailureOf(status), expected) << status;
}

// A refused brick is told by what it is: a simulated brick's socket refuses only a peer of
// another user, a device of a real attachment wants rights of this user's.
TEST(ConnectFailure, ARefusedSimulatedBrickIsASocketOfAnotherUser) {
    // The selector has to suit the name, since the refusal is only met if the walk picks that
    // brick: COM2 needs 2, the USB names need 0.
    const struct {
        const char* resourceName;
        PortSelector selector;
        ConnectFailure expected;
    } cases[] = {
        {"USB::SIM::001653AABBCC", 0, ConnectFailure::SocketOfAnotherUser},
        {"COM2::SIM::001653AABBCC", 2, ConnectFailure::SocketOfAnotherUser},
        {kUsb, 0, ConnectFailure::AccessDenied},
        {kCom2, 2, ConnectFailure::AccessDenied},
    };
    for (const auto& c : cases) {
        scripted::reset().bricks = {c.resourceName};
        // Queues on the driver that the line above has just reset and given its brick.
        scripted::driver().queue("iNXTIterator_getNXT", withStatus(NXT_ERR_ACCESS_DENIED));
        const ConnectOutcome outcome = connectBrickWithReason(6, c.selector);
        EXPECT_EQ(outcome.resourceName, c.resourceName);
        // The form taking the whole outcome also looks at the resource name, which is why the
        // outcome must carry that name even when opening failed.
        EXPECT_EQ(connectFailureOf(outcome), c.expected) << c.resourceName;
        EXPECT_EQ(connectFailureOf(outcome.failure), ConnectFailure::AccessDenied) << "the status alone";
    }
}

// The coarse causes beside a connection's finer ones: a brick not there, and one that is there
// but does not answer, are what a user can tell apart without knowing the attachment.
TEST(ConnectFailure, ReasonTellsAMissingBrickFromASilentOne) {
    scripted::Driver& driver = scripted::reset();
    // No bricks are listed after the reset, so the search finds nothing.
    EXPECT_EQ(connectBrickWithReason(6, 0).reason.cause, FailureCause::NoBrick);
    driver.bricks = {kUsb};
    driver.queue("iNXTIterator_getNXT", withStatus(NXT_ERR_TIMEOUT));
    const ConnectOutcome silent = connectBrickWithReason(6, 0);
    // The coarse cause keeps the driver's status beside it, so the detail is still there for a
    // message or a log.
    EXPECT_EQ(silent.reason, (FailureReason{FailureCause::LinkLost, NXT_ERR_TIMEOUT}));
    scripted::reset().bricks = {kUsb};
    // A walk that opened a brick must leave a reason that does not count as failed.
    EXPECT_FALSE(connectBrickWithReason(6, 0).reason.failed());
}

TEST(ClassifyResource, SortsNamesByTheirFirstFourCharacters) {
    // Letter case is ignored, and a port number is read from the fourth character alone: COM10 and
    // COM12 are therefore port 1, while COM0, COM9 and COMX have no digit from 1 to 8 there and
    // fall to class 0. BTH needs all three letters, so BT is class 0. Only the empty name gives
    // -2, a class of its own.
    const std::vector<std::pair<std::string, PortSelector>> cases = {
        {"", -2},         {"US", 0},      {"U", 0},      {kUsb, 0},    {"usb0", 0},   {"UsB", 0},
        {kBluetooth, -1}, {"bth::x", -1}, {"BTH", -1},   {"COM1", 1},  {"COM8", 8},   {"com3", 3},
        {"cOm5xyz", 5},   {"COM9", 0},    {"COM0", 0},   {"COM10", 1}, {"COM12", 1},  {"COM", 0},
        {"COMX", 0},      {"COM-1", 0},   {"TCP::1", 0}, {"BT", 0},    {"\xF6sb", 0},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(classifyResource(name), expected) << name;
}

TEST(BluetoothPasskey, TakesOnlyFourDecimalDigits) {
    ASSERT_TRUE(setBluetoothPasskey("6093"));
    // The length and each character are checked, so signs, blanks and line ends are refused. The
    // literal with the zero byte is split in two because "\04" would be read as a single octal
    // escape, and its length is given so that the zero is kept. The last row has bytes above 0x7F,
    // three of them superscript digits in Latin-1, which must not pass as decimal digits.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"1234", true},
        {"0000", true},
        {"123", false},
        {"12345", false},
        {"", false},
        {"12a4", false},
        {" 123", false},
        {"123\n", false},
        {"+123", false},
        {std::string("12\0"
                     "4",
                     4),
         false},
        {"\xB9\xB2\xB3\xB4", false},
    };
    // Follows the last accepted value, so each refused candidate is also shown to leave the
    // passkey as it was.
    std::string expected = "6093";
    for (const auto& [candidate, accepted] : cases) {
        EXPECT_EQ(setBluetoothPasskey(candidate), accepted) << candidate;
        if (accepted) expected = candidate;
        EXPECT_EQ(bluetoothPasskey(), expected) << candidate;
    }
    // Puts the shared passkey back for the tests that run after this one.
    ASSERT_TRUE(setBluetoothPasskey("6093"));
}

// Sets XDG_CONFIG_HOME (and HOME) for one test and puts the old values back afterwards.
class PasskeyFile : public testing::Test {
protected:
    // The old values are saved before the first change; the other way round, TearDown would
    // restore the temporary directory.
    void SetUp() override {
        saveVariable("XDG_CONFIG_HOME", savedConfigHome_);
        saveVariable("HOME", savedHome_);
        setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
        std::filesystem::create_directories(dir_.file("quarvel"));
        // startLink may leave the passkey alone, so each test needs a known value to start from.
        ASSERT_TRUE(setBluetoothPasskey("6093"));
    }
    // Also runs when a test has failed, so neither the environment nor a passkey read from a file
    // leaks into later tests.
    void TearDown() override {
        restoreVariable("XDG_CONFIG_HOME", savedConfigHome_);
        restoreVariable("HOME", savedHome_);
        setBluetoothPasskey("6093");
    }
    // Binary mode and truncation make the file hold exactly the given bytes. The stream is a
    // temporary and closes at the end of the statement, so the content is on file before startLink
    // reads it.
    void writeFile(const std::string& content) {
        std::ofstream(dir_.file("quarvel/bluetooth-passkey"), std::ios::binary | std::ios::trunc) << content;
    }
    // Copies the text, because the pointer from getenv may become invalid once setenv changes the
    // variable. An unset variable leaves the optional empty.
    static void saveVariable(const char* name, std::optional<std::string>& saved) {
        const char* value = std::getenv(name);
        if (value != nullptr) saved = value;
    }
    // An unset variable is removed again rather than set to an empty string, which a program can
    // tell apart.
    static void restoreVariable(const char* name, const std::optional<std::string>& saved) {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

    // googletest builds a new fixture object for each test, so each one gets its own directory and
    // finds no passkey file from another.
    TempDir dir_;
    std::optional<std::string> savedConfigHome_, savedHome_;
};

// Follows the passkey all the way from the file to the pairing call, not just to the getter.
TEST_F(PasskeyFile, StartLinkTakesOneLineOfFourDigitsAndPairsWithIt) {
    writeFile("4711\n");
    scripted::Driver& driver = scripted::reset();
    EXPECT_EQ(startLink(), 0);
    EXPECT_EQ(bluetoothPasskey(), "4711");
    // The brick is added after the start, which is early enough because the list is only needed
    // when connectBrick searches.
    driver.bricks = {kBluetooth};
    EXPECT_EQ(connectBrick(6, -1), scripted::kFirstOpenedBrick);
    const auto pairings = driver.callsOf("pairBluetooth");
    ASSERT_EQ(pairings.size(), 1u);
    EXPECT_EQ(pairings[0].texts.at(1), "4711");
    EXPECT_EQ(stopLink(), 0);
    // Starting must initialise the driver before anything else, and stopping must close it after
    // everything else.
    EXPECT_EQ(driver.operations().front(), "sdk_init");
    EXPECT_EQ(driver.operations().back(), "sdk_close");
}

TEST_F(PasskeyFile, InvalidOrMissingFileKeepsThePreviousValue) {
    // Differs from the value set in SetUp, so keeping the previous passkey can be told from
    // falling back to that one.
    ASSERT_TRUE(setBluetoothPasskey("2468"));
    // One line end after the four digits is allowed and nothing more: a fifth digit, a second
    // line, an extra blank line or a leading space makes the whole file invalid. No part of it is
    // used, so 47110 does not become 4711.
    for (const std::string content : {"47110\n", "abcd\n", "4711\n5", "4711\n\n", "", "471\n", " 4711"}) {
        writeFile(content);
        scripted::reset();
        startLink();
        EXPECT_EQ(bluetoothPasskey(), "2468") << content;
    }
    writeFile("1357");  // no line end
    startLink();
    EXPECT_EQ(bluetoothPasskey(), "1357");
    std::filesystem::remove(dir_.file("quarvel/bluetooth-passkey"));
    startLink();
    // A missing file does not clear the passkey; the 1357 read by the earlier start stays in
    // force.
    EXPECT_EQ(bluetoothPasskey(), "1357");
}

TEST_F(PasskeyFile, WithoutXdgConfigHomeTheFileIsUnderHomeDotConfig) {
    // XDG_CONFIG_HOME must be really absent, since SetUp has pointed it at the same directory and
    // it would otherwise decide the path.
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", dir_.path().c_str(), 1);
    std::filesystem::create_directories(dir_.file(".config/quarvel"));
    // SetUp made a quarvel directory directly under the new HOME, but the file is only written
    // below .config, so finding 8642 proves which path was used.
    std::ofstream(dir_.file(".config/quarvel/bluetooth-passkey")) << "8642\n";
    scripted::reset();
    startLink();
    EXPECT_EQ(bluetoothPasskey(), "8642");
}

}  // namespace
