// SPDX-License-Identifier: GPL-3.0-or-later
// The activity log of the simulated brick: after each telegram it tells, one line each, the
// tones and sounds played, the motor settings that changed, programs started and stopped and
// files written and deleted, and nothing for a telegram that changed nothing.
#include <gtest/gtest.h>

#include "activity_log.h"
#include "sim_brick.h"
#include "sim_test_support.h"
#include "support/file_bytes.h"

namespace {

using simtest::hex;

struct Step {
    std::string telegram;
    std::vector<std::string> lines;
};

TEST(ActivityLog, TellsWhatEachTelegramMadeTheBrickDo) {
    nxtsim::Brick brick;
    ASSERT_TRUE(brick.addFile("song.rso", std::vector<uint8_t>(100, 0x80)));
    ASSERT_TRUE(brick.addFile("prog.rxe", testsupport::programBytes(64)));
    nxtsim::ActivityLog log(brick);  // files already there are not news
    const std::vector<Step> steps = {
        {"00 0B", {}},  // battery level: nothing happens
        {"80 03 B8 01 F4 01", {"nxt-sim: tone 440 Hz for 500 ms"}},
        {"00 03 B0 36 F4 01", {"nxt-sim: tone 14000 Hz for 500 ms"}},
        {"80 02 00 'song.rso'/20", {"nxt-sim: sound song.rso"}},
        {"80 02 01 'song.rso'/20", {"nxt-sim: sound song.rso (looping)"}},
        {"80 02 00 'missing.rso'/20", {}},  // the brick plays nothing it does not hold
        {"80 04 00 64 07 01 00 20 00 00 00 00",
         {"nxt-sim: motor A: power 100, mode on+brake+regulated, regulation speed, turn ratio 0, running, no "
          "limit"}},
        {"80 04 00 64 07 01 00 20 00 00 00 00", {}},  // the same again changes nothing
        {"80 04 02 B5 01 00 00 20 68 01 00 00",
         {"nxt-sim: motor C: power -75, mode on, regulation none, turn ratio 0, running, limit 360 degrees"}},
        {"80 04 00 00 02 01 00 00 00 00 00 00",
         {"nxt-sim: motor A: power 0, mode brake, regulation speed, turn ratio 0, idle, no limit"}},
        {"80 00 'prog.rxe'/20", {"nxt-sim: program started: prog.rxe"}},
        {"80 01", {"nxt-sim: program stopped: prog.rxe"}},
        {"01 81 'new.txt'/20 03 00 00 00", {}},  // not a file until it is closed complete
        {"01 83 00 41 42 43", {}},
        {"01 84 00", {"nxt-sim: file written: new.txt (3 bytes)"}},
        {"01 85 'song.rso'/20", {"nxt-sim: file deleted: song.rso"}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        brick.handleTelegram(hex(steps[i].telegram));
        EXPECT_EQ(log.newLines(), steps[i].lines) << "step " << i << ": " << steps[i].telegram;
    }
}

// A file name is the client's; its control bytes and the unassigned 1252 codes would act on the
// terminal showing the log.
TEST(ActivityLog, ShowsControlBytesOfNamesEscaped) {
    nxtsim::Brick brick;
    nxtsim::ActivityLog log(brick);
    ASSERT_TRUE(brick.addFile("a\x1B[2J\x7F\x81\x9D\xF6.txt", std::vector<uint8_t>(3, 0x41)));
    EXPECT_EQ(log.newLines(),
              std::vector<std::string>{"nxt-sim: file written: a\\x1B[2J\\x7F\\x81\\x9D\xF6.txt (3 bytes)"});
}

}  // namespace
