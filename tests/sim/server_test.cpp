// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick's server over its Unix socket and its pseudo-terminal: the runtime folder
// rules, framing (split, joined, no-reply), several connections, Bluetooth pairing, the link
// faults, unplug and stop, the USB packet split and the latency floor. Replies are awaited with
// a bound, never slept for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "frame_decoder.h"
#include "link_timing.h"
#include "sim_server.h"
#include "sim_test_support.h"

namespace {

using nxtsim::Attachment;
using nxtsim::Brick;
using nxtsim::BrickConfig;
using simtest::FrameLink;
using simtest::hex;
using simtest::toHex;
using Outcome = FrameLink::Outcome;

// Runs a server over a brick in a temporary runtime folder. Members are destroyed in reverse
// order, so server_ goes first, while the brick it was started on and the folder holding its
// socket still exist. Keep server_ declared last.
class ServerTest : public testing::Test {
protected:
    // Call it once per test: a second call would replace brick_ while the running server still
    // refers to the old one. The ASSERT ends this function, not the calling test.
    void start(BrickConfig config = {}, bool pty = false) {
        brick_ = std::make_unique<Brick>(config);
        nxtsim::ServerOptions options;
        options.runtimeDir = dir_.path();
        options.pty = pty;
        std::string error;
        server_ = nxtsim::Server::start(*brick_, options, &error);
        ASSERT_TRUE(server_) << error;
    }
    // Throws because ASSERT macros can't be used in a function that returns a value; googletest
    // reports the exception as a failure of the test.
    FrameLink connect() {
        auto link = FrameLink::connectUnix(server_->socketPath());
        if (!link) throw std::runtime_error("cannot connect to " + server_->socketPath());
        return std::move(*link);
    }
    // "(none)" keeps a lost reply apart from an empty frame, whose hex text is "".
    static std::string replyTo(const FrameLink& link, const std::string& telegram) {
        auto reply = link.exchange(hex(telegram));
        return reply ? toHex(*reply) : "(none)";
    }

    simtest::TempDir dir_;
    std::unique_ptr<Brick> brick_;
    std::unique_ptr<nxtsim::Server> server_;
};

// The default brick's answer to 01 88. It ends in the firmware version, minor first: 1D 01 is
// 1.29.
const std::string kVersionReply = "02 88 00 7C 01 1D 01";

TEST(RuntimeDir, SocketNamesTellTheAttachment) {
    BrickConfig config;
    config.btAddress = {0x00, 0x16, 0x53, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(nxtsim::socketFileName(config), "usb-001653ABCDEF.sock");
    config.attachment = Attachment::Serial;
    // The port number becomes part of the name for a serial brick: 3 gives the prefix "com3".
    config.comPort = 3;
    EXPECT_EQ(nxtsim::socketFileName(config), "com3-001653ABCDEF.sock");
    config.attachment = Attachment::Bluetooth;
    EXPECT_EQ(nxtsim::socketFileName(config), "bth-001653ABCDEF.sock");
}

TEST(RuntimeDir, CreatedPrivateAndRefusedWhenOpenToOthers) {
    simtest::TempDir base;
    const std::string fresh = base.path() + "/nxt-sim";
    std::string error;
    ASSERT_TRUE(nxtsim::prepareRuntimeDir(fresh, &error)) << error;
    struct stat info {};
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: full access for
    // the owner, none for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(nxtsim::prepareRuntimeDir(fresh, &error)) << error;  // existing and private is fine

    // 0755 lets group and others list and enter the folder, which is enough for a refusal. The
    // folder keeps this mode until the end of the test.
    ASSERT_EQ(chmod(fresh.c_str(), 0755), 0);
    EXPECT_FALSE(nxtsim::prepareRuntimeDir(fresh, &error));
    EXPECT_NE(error.find("open to other users"), std::string::npos) << error;

    const std::string file = base.path() + "/plain";
    std::ofstream(file) << "x";
    EXPECT_FALSE(nxtsim::prepareRuntimeDir(file, &error));

    // The folder is still at 0755 here, so this shows that starting a server applies the same rule
    // and returns null instead of serving from an open folder.
    Brick brick;
    nxtsim::ServerOptions options;
    options.runtimeDir = fresh;
    EXPECT_EQ(nxtsim::Server::start(brick, options, &error), nullptr);
}

TEST(RuntimeDir, DefaultHonoursNxtSimDir) {
    const char* saved = std::getenv("NXT_SIM_DIR");
    // Copied before setenv, which may invalidate the pointer getenv returned. The variable is put
    // back at the end only if it was set; otherwise unsetenv has already restored the earlier
    // state.
    const std::string previous = saved ? saved : "";
    setenv("NXT_SIM_DIR", "/somewhere/else", 1);
    EXPECT_EQ(nxtsim::defaultRuntimeDir(), "/somewhere/else");
    unsetenv("NXT_SIM_DIR");
    EXPECT_NE(nxtsim::defaultRuntimeDir().find("nxt-sim"), std::string::npos);
    if (saved) setenv("NXT_SIM_DIR", previous.c_str(), 1);
}

// Over USB the brick takes one packet per scheduler round, whether it answers it or not: a burst
// of telegrams without reply delays the reply to the next one by a round each.
TEST(LinkTiming, EveryUsbPacketTakesARoundRepliedOrNot) {
    using namespace std::chrono_literals;
    BrickConfig config;
    config.usbPacketMicroseconds = 1000;
    config.latencyMicroseconds = 500;
    nxtsim::LinkTiming timing(config);
    // A made-up point in time: the timing object is handed its arrival times, so exact due times
    // can be compared without waiting.
    const auto arrived = std::chrono::steady_clock::time_point{} + 10s;
    const std::vector<uint8_t> unanswered = hex("80 03 B8 01 F4 01"), asked = hex("01 88");
    // All ten arrive at the same moment and queue up. The first is due after 1 ms + 0.5 ms, the
    // tenth after 10 ms + 0.5 ms: the rounds add up, while the latency counts once per telegram
    // and doesn't hold up the next one.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(timing.telegram(arrived, unanswered, 0).replyDue, arrived + i * 1ms + 500us);
    // The eleventh packet waits for the ten before it although none of them had a reply: 11 ms +
    // 0.5 ms.
    EXPECT_EQ(timing.telegram(arrived, asked, 9).replyDue, arrived + 11ms + 500us);
    // An idle brick takes a telegram one round after it arrived; the latency comes on top.
    EXPECT_EQ(timing.telegram(arrived + 50ms, asked, 9).replyDue, arrived + 51ms + 500us);
}

TEST(FrameDecoder, ReassemblesSplitAndJoinedFrames) {
    nxtsim::FrameDecoder decoder;
    // Four frames, each with a two-byte length, low byte first: 2, 3, 0 and 1 bytes. The frame of
    // length 0 must come out as an empty frame, not be swallowed or taken for "nothing yet".
    const auto stream = hex("02 00 01 88  03 00 00 06 00  00 00  01 00 0B");
    std::vector<std::string> frames;
    for (uint8_t byte : stream) {  // one byte per read: every split point
        decoder.append(std::span(&byte, 1));
        while (auto frame = decoder.next()) frames.push_back(toHex(*frame));
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"01 88", "00 06 00", "", "0B"}));
    // The same decoder goes on, so this also shows that the first pass left no stray bytes that
    // would shift the frame limits.
    decoder.append(stream);  // all in one read
    frames.clear();
    while (auto frame = decoder.next()) frames.push_back(toHex(*frame));
    EXPECT_EQ(frames.size(), 4u);
    EXPECT_EQ(decoder.pendingBytes(), 0u);
}

TEST_F(ServerTest, ServesOnNamedSocketAndStopRemovesIt) {
    start();
    // The default brick is a USB one with the address 00:16:53:0A:75:7B.
    EXPECT_EQ(server_->socketPath(), dir_.path() + "/usb-0016530A757B.sock");
    EXPECT_TRUE(server_->ptyPath().empty());
    auto link = connect();
    EXPECT_EQ(replyTo(link, "01 88"), kVersionReply);
    server_->stop();
    // The path stays available after the stop, though the socket file itself is gone.
    EXPECT_FALSE(std::filesystem::exists(server_->socketPath()));
    std::vector<uint8_t> reply;
    EXPECT_EQ(link.receive(&reply), Outcome::Closed);
    server_->stop();  // a second stop is harmless
}

TEST_F(ServerTest, FramesSplitAcrossWritesAndJoinedInOne) {
    start();
    auto link = connect();
    const auto frame = FrameLink::framed(hex("01 88"));
    // One byte per write, so the server may see half a length prefix or half a body and has to
    // keep it until the rest arrives.
    for (uint8_t byte : frame) ASSERT_TRUE(link.sendRaw({byte}));
    std::vector<uint8_t> reply;
    ASSERT_EQ(link.receive(&reply), Outcome::Frame);
    EXPECT_EQ(toHex(reply), kVersionReply);

    // A no-reply telegram, then two that want replies, all in one write.
    std::vector<uint8_t> joined;
    for (const char* telegram : {"80 03 B8 01 F4 01", "00 0B", "01 88"}) {
        auto f = FrameLink::framed(hex(telegram));
        joined.insert(joined.end(), f.begin(), f.end());
    }
    ASSERT_TRUE(link.sendRaw(joined));
    // The first frame back answers the second telegram, which shows that 80 03 got no reply. The
    // tone log below shows that it was carried out all the same.
    ASSERT_EQ(link.receive(&reply), Outcome::Frame);
    EXPECT_EQ(toHex(reply), "02 0B 00 40 1F");
    ASSERT_EQ(link.receive(&reply), Outcome::Frame);
    EXPECT_EQ(toHex(reply), kVersionReply);
    EXPECT_EQ(brick_->toneLog().size(), 1u);
}

TEST_F(ServerTest, SeveralConnectionsAtOnce) {
    start();
    auto first = connect();
    auto second = connect();
    // Both requests are sent before either reply is read, and the second connection's reply is
    // read first: one connection's unread reply must not hold up another.
    ASSERT_TRUE(first.send(hex("01 81 'shared.txt'/20 02 00 00 00")));
    ASSERT_TRUE(second.send(hex("00 0B")));
    std::vector<uint8_t> reply;
    ASSERT_EQ(second.receive(&reply), Outcome::Frame);
    EXPECT_EQ(toHex(reply), "02 0B 00 40 1F");
    ASSERT_EQ(first.receive(&reply), Outcome::Frame);
    EXPECT_EQ(toHex(reply), "02 81 00 00");
    // Handles belong to the brick, not to a connection.
    EXPECT_EQ(replyTo(second, "01 83 00 61 62"), "02 83 00 00 02 00");
    EXPECT_EQ(replyTo(first, "01 84 00"), "02 84 00 00");
    ASSERT_TRUE(brick_->file("shared.txt"));
}

TEST_F(ServerTest, UsbTelegramLongerThanAPacketIsParsedPacketByPacket) {
    start();
    auto link = connect();
    // 0x3D = 61 bytes, just what one 64-byte USB packet can carry after the three header bytes of
    // a write telegram.
    ASSERT_EQ(replyTo(link, "01 81 'long.bin'/20 3D 00 00 00"), "02 81 00 00");  // 61 bytes
    const uint32_t before = brick_->telegramCount();
    std::vector<uint8_t> write = hex("01 83 00");
    // 3 + 67 = 70 bytes are cut into 64 and 6. The first packet writes 61 bytes, which the reply
    // reports as 3D 00 and which fill the file. The other 6 are handled as a telegram of their
    // own, so the count rises by 2.
    write.resize(3 + 67, 0x55);  // 70 bytes: a full packet, then 6 bytes starting with 55
    EXPECT_EQ(toHex(*link.exchange(write)), "02 83 00 00 3D 00");
    EXPECT_EQ(brick_->telegramCount(), before + 2);
    // Also shows that the stray packet sent no reply; otherwise that reply would be read here in
    // place of the one for closing the file.
    EXPECT_EQ(replyTo(link, "01 84 00"), "02 84 00 00");
    ASSERT_TRUE(brick_->file("long.bin"));
    EXPECT_EQ(brick_->file("long.bin")->data.size(), 61u);
}

// A Bluetooth brick with a passkey of its own. SetUp starts the server, so these tests go straight
// to connect().
class PairingTest : public ServerTest {
protected:
    void SetUp() override {
        BrickConfig config;
        config.attachment = Attachment::Bluetooth;
        config.passkey = "4711";
        start(config);
    }
};

TEST_F(PairingTest, UnpairedTelegramClosesTheConnection) {
    EXPECT_EQ(server_->socketPath(), dir_.path() + "/bth-0016530A757B.sock");
    auto link = connect();
    ASSERT_TRUE(link.send(hex("01 88")));
    std::vector<uint8_t> reply;
    EXPECT_EQ(link.receive(&reply), Outcome::Closed);
    // The telegram is turned away before it reaches the brick, so it isn't even counted.
    EXPECT_EQ(brick_->telegramCount(), 0u);
}

TEST_F(PairingTest, WrongPasskeyIsRefused) {
    auto link = connect();
    // The last byte tells the result: 01 refuses the passkey, 00 accepts it. A refusal leaves the
    // connection open; it is the unpaired telegram after it that closes it.
    EXPECT_EQ(toHex(*link.exchange(hex("FE 50 '1234'"))), "FE 50 01");
    ASSERT_TRUE(link.send(hex("01 88")));
    std::vector<uint8_t> reply;
    EXPECT_EQ(link.receive(&reply), Outcome::Closed);
    EXPECT_FALSE(brick_->paired());
}

TEST_F(PairingTest, RightPasskeyPairsTheBrickForLaterConnections) {
    {
        // This connection is closed at the end of the block, so the later one can only be served
        // because the brick itself remembers the pairing.
        auto link = connect();
        EXPECT_EQ(toHex(*link.exchange(hex("FE 50 '4711'"))), "FE 50 00");
        EXPECT_EQ(replyTo(link, "01 88"), kVersionReply);
    }
    auto later = connect();
    EXPECT_EQ(replyTo(later, "01 88"), kVersionReply);
}

TEST_F(ServerTest, DropAfterUnplugsOnTheNextTelegram) {
    BrickConfig config;
    config.dropLinkAfterTelegrams = 2;
    start(config);
    auto link = connect();
    EXPECT_EQ(replyTo(link, "01 88"), kVersionReply);
    EXPECT_EQ(replyTo(link, "00 0B"), "02 0B 00 40 1F");
    ASSERT_TRUE(link.send(hex("01 88")));
    std::vector<uint8_t> reply;
    EXPECT_EQ(link.receive(&reply), Outcome::Closed);
    // Two telegrams are answered. The third is still counted, but the link goes down in place of
    // its reply, and the socket goes with it.
    EXPECT_EQ(brick_->telegramCount(), 3u);
    EXPECT_FALSE(FrameLink::connectUnix(server_->socketPath()).has_value());
    EXPECT_FALSE(std::filesystem::exists(server_->socketPath()));
}

TEST_F(ServerTest, SilentAfterKeepsTheLinkButNeverAnswers) {
    BrickConfig config;
    config.stopAnsweringAfterTelegrams = 1;
    start(config);
    auto link = connect();
    EXPECT_EQ(replyTo(link, "01 88"), kVersionReply);
    std::vector<uint8_t> reply;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(link.send(hex("01 88")));
        // A timeout is the expected result and takes the whole bound, so 300 ms stands in for the
        // usual five seconds.
        EXPECT_EQ(link.receive(&reply, std::chrono::milliseconds(300)), Outcome::Timeout);
    }
    // 1 answered + 2 unanswered: a silent brick still takes in telegrams, and it still accepts
    // connections.
    EXPECT_EQ(brick_->telegramCount(), 3u);
    EXPECT_TRUE(FrameLink::connectUnix(server_->socketPath()).has_value());
}

TEST_F(ServerTest, WrongOpcodeFaultReachesTheWire) {
    BrickConfig config;
    config.wrongOpcode = true;
    start(config);
    auto link = connect();
    auto reply = link.exchange(hex("01 88"));
    ASSERT_TRUE(reply);
    EXPECT_NE((*reply)[1], 0x88);
}

TEST_F(ServerTest, UnplugClosesEveryConnectionAndRefusesNewOnes) {
    start();
    auto first = connect();
    auto second = connect();
    EXPECT_EQ(replyTo(first, "01 88"), kVersionReply);
    server_->unplug();
    std::vector<uint8_t> reply;
    EXPECT_EQ(first.receive(&reply), Outcome::Closed);
    EXPECT_EQ(second.receive(&reply), Outcome::Closed);
    EXPECT_FALSE(FrameLink::connectUnix(server_->socketPath()).has_value());
}

TEST_F(ServerTest, SecondServerForALiveSocketIsRefusedButAStaleOneIsReplaced) {
    start();
    // A default brick has the same address as the one being served, so in the same folder it asks
    // for the same socket name.
    Brick twin;
    nxtsim::ServerOptions options;
    options.runtimeDir = dir_.path();
    std::string error;
    EXPECT_EQ(nxtsim::Server::start(twin, options, &error), nullptr);
    EXPECT_NE(error.find("another"), std::string::npos) << error;

    server_->unplug();  // socket gone; leave a stale socket file behind as a crashed simulator would
    const std::string path = server_->socketPath();
    // bind() creates the socket file and close() leaves it in place with no one listening. A
    // connection to it is refused, which tells it from the socket of a live server.
    int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure is zeroed and the last byte is left alone, so the path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale);
    auto replacement = nxtsim::Server::start(twin, options, &error);
    ASSERT_TRUE(replacement) << error;
    auto link = FrameLink::connectUnix(path);
    ASSERT_TRUE(link);
    EXPECT_EQ(replyTo(*link, "01 88"), kVersionReply);
}

TEST_F(ServerTest, LatencyDelaysEveryReply) {
    BrickConfig config;
    config.latencyMicroseconds = 30000;
    start(config);
    auto link = connect();
    for (int i = 0; i < 3; ++i) {
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_EQ(replyTo(link, "01 88"), kVersionReply);
        // Only the lower limit is checked: how much longer a reply takes depends on the machine's
        // load. Three rounds show that the delay applies to later replies too, not just the first.
        EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(30));
    }
}

TEST_F(ServerTest, PseudoTerminalIsRawAndFramed) {
    BrickConfig config;
    config.attachment = Attachment::Serial;
    config.comPort = 2;
    start(config, true);
    ASSERT_FALSE(server_->ptyPath().empty());
    auto terminal = FrameLink::openTerminal(server_->ptyPath());
    ASSERT_TRUE(terminal);
    // Bytes a cooked terminal would eat or change: ^C, XON, XOFF, LF, CR, DEL.
    EXPECT_EQ(replyTo(*terminal, "01 98 03 11 13 0A 0D 7F 00"), "02 98 00");
    auto info = terminal->exchange(hex("01 9B"));
    ASSERT_TRUE(info);
    // Seven bytes from offset 3, where the name starts: the six control characters and the closing
    // zero, unchanged by the trip through the terminal and back.
    EXPECT_EQ(toHex({info->begin() + 3, info->begin() + 10}), "03 11 13 0A 0D 7F 00");
    const auto frame = FrameLink::framed(hex("01 88"));
    // Cuts the four-byte frame 02 00 01 88 after its third byte, so the terminal side has to join
    // a split body as the socket does.
    ASSERT_TRUE(terminal->sendRaw({frame.begin(), frame.begin() + 3}));
    ASSERT_TRUE(terminal->sendRaw({frame.begin() + 3, frame.end()}));
    std::vector<uint8_t> reply;
    ASSERT_EQ(terminal->receive(&reply), Outcome::Frame);
    EXPECT_EQ(toHex(reply), kVersionReply);
    // The socket serves alongside the terminal.
    auto link = connect();
    EXPECT_EQ(replyTo(link, "01 88"), kVersionReply);
}

TEST_F(ServerTest, ConcurrentClientsWhileTheBrickIsInspected) {
    start();
    constexpr int kClients = 4, kRounds = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            // Uses connectUnix() and not connect(), because an exception leaving a thread function
            // would end the whole test program. Failures are counted and checked after the join.
            auto link = FrameLink::connectUnix(server_->socketPath());
            if (!link) {
                ++failures;
                return;
            }
            // Ports 0 to 2 for four clients, so clients 0 and 3 work on the same port at once.
            const std::string port = "0" + std::to_string(c % 3);
            for (int i = 0; i < kRounds; ++i) {
                auto set = link->exchange(hex("00 04 " + port + " 32 01 00 00 20 00 00 00 00"));
                auto get = link->exchange(hex("00 06 " + port));
                if (!set || toHex(*set) != "02 04 00" || !get || get->size() != 25 || (*get)[2] != 0)
                    ++failures;
            }
        });
    }
    // Reads the brick's state from the test's own thread while the clients change it. The values
    // don't matter, only that the calls overlap with the serving.
    for (int i = 0; i < 200; ++i) {
        (void)brick_->output(i % 3);
        (void)brick_->files();
        (void)brick_->telegramCount();
    }
    // Joining comes before the checks, as the counts are final only when the clients have
    // finished: 4 clients x 40 rounds x 2 telegrams = 320.
    for (auto& client : clients) client.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(brick_->telegramCount(), static_cast<uint32_t>(kClients * kRounds * 2));
}

}  // namespace
