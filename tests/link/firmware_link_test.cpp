// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware write of the link over the real driver and a simulated brick, its page-writing
// routine run by the brick's ARM emulator: a ticking brick written whole and back as an NXT, a
// connected brick sent into its boot ROM first, a link dropped halfway and the second attempt,
// and files that are no firmware refused before anything is sent.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "brick_link.h"
#include "link_firmware.h"
#include "nxt_driver.h"
#include "served_brick.h"
#include "sim_brick.h"
#include "support/file_bytes.h"
#include "support/firmware_image.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::TempDir;

// Tests call serve() themselves, since each picks a ticking or a connected brick and whether the
// link drops. started_ tells TearDown whether there is a link to stop.
class FirmwareLink : public testing::Test {
protected:
    void serve(bool ticking, uint32_t dropAfterPages = 0) {
        nxtsim::BrickConfig config;
        config.name = "Klasse3";
        config.firmwareMinor = 28;  // an older firmware than the one written
        brick_ = std::make_unique<nxtsim::Brick>(config);
        brick_->addDemoFiles();
        nxtsim::ServedBrickOptions options;
        // The same folder goes to the driver through NXT_SIM_DIR, so that the driver finds this
        // brick.
        options.server.runtimeDir = runtimeDir_.path();
        options.ticking = ticking;
        options.dropBootLinkAfterPages = dropAfterPages;
        std::string error;
        served_ = nxtsim::ServedBrick::start(*brick_, options, &error);
        // A failed start returns from serve() here with started_ still false, so TearDown does not
        // stop a link that was not started.
        ASSERT_NE(served_, nullptr) << error;
        startLink();
        started_ = true;
    }
    void TearDown() override {
        // The link stops while the brick is still served, and served_ goes before brick_, the
        // brick it was started on.
        if (started_) stopLink();
        served_.reset();
    }
    // The pages told as written, in the order told.
    FirmwareProgress recordPages() {
        // The callback captures the fixture and must not outlive it. Each call adds to steps_, so
        // WritePages stands there many times; totalTold_ keeps the last total told.
        return [this](FirmwareStep step, uint32_t done, uint32_t total) {
            steps_.push_back(step);
            if (step == FirmwareStep::WritePages) pagesTold_.push_back(done);
            totalTold_ = total;
        };
    }

    TempDir runtimeDir_;
    // Declared after runtimeDir_ because its initializer reads that folder's path, and members are
    // initialized in order of declaration.
    testsupport::ScopedEnv simDir_{"NXT_SIM_DIR", runtimeDir_.path()};
    std::unique_ptr<nxtsim::Brick> brick_;
    std::unique_ptr<nxtsim::ServedBrick> served_;
    bool started_ = false;
    std::vector<FirmwareStep> steps_;
    std::vector<uint32_t> pagesTold_;
    uint32_t totalTold_ = 0;
};

TEST_F(FirmwareLink, ATickingBrickTakesTheWholeImageAndComesBackAsAnNxt) {
    serve(true);
    std::string source;
    const std::vector<uint8_t> image = testsupport::firmwareImageForTests(&source);
    ASSERT_EQ(checkFirmwareImage(image), FirmwareImageCheck::Fits) << source;
    // Handle 0 stands for no connected brick: the brick already ticks, so there is none to send
    // into its boot ROM.
    const FirmwareOutcome outcome = writeFirmware(0, image, recordPages());
    ASSERT_TRUE(outcome.succeeded()) << source << ": stopped at step " << static_cast<int>(outcome.step)
                                     << " status " << outcome.reason.status;
    EXPECT_EQ(outcome.pagesWritten, 1024u);
    EXPECT_EQ(totalTold_, 1024u);
    // The step told first with no page done, then once after each page.
    ASSERT_EQ(pagesTold_.size(), 1025u);
    for (uint32_t i = 0; i < pagesTold_.size(); ++i) EXPECT_EQ(pagesTold_[i], i);
    EXPECT_EQ(outcome.chipId, 0x270B0940u);

    // The flash behind the end of the image is expected to be zero, so the image is padded to the
    // full 262144 bytes, 1024 pages of 256, before comparing.
    std::vector<uint8_t> expected = image;
    expected.resize(262144, 0);
    EXPECT_TRUE(served_->flash() == expected) << source << ": the flash differs from the image";

    ASSERT_GT(outcome.brick, 0);
    uint8_t protocolMajor = 0, protocolMinor = 0, major = 0, minor = 0;
    int32_t status = 0;
    // Asked over the handle the write returned, so the answer comes from the restarted brick;
    // serve() had set minor 28, and 29 shows that the new firmware runs.
    nFANTOM100_iNXT_getFirmwareVersion(outcome.brick, &protocolMajor, &protocolMinor, &major, &minor,
                                       &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 29);
    // An empty file system but for the settings file the new firmware's UI writes.
    ASSERT_EQ(brick_->files().size(), 1u);
    EXPECT_EQ(brick_->files()[0].name, "NVConfig.sys");
    EXPECT_EQ(steps_.back(), FirmwareStep::Done);
}

TEST_F(FirmwareLink, AConnectedBrickIsSentIntoItsBootRomFirst) {
    serve(false);
    const BrickHandle brick = connectBrick(kNxtBrickKind, 0);
    ASSERT_GT(brick, 0);
    // 40 full pages and 17 bytes of a 41st: 10257 bytes, which makes the last page a short one.
    const std::vector<uint8_t> image = testsupport::testFirmwareImage(40 * 256 + 17);
    const FirmwareOutcome outcome = writeFirmware(brick, image, recordPages());
    ASSERT_TRUE(outcome.succeeded()) << static_cast<int>(outcome.step) << " " << outcome.reason.status;
    EXPECT_EQ(outcome.pagesWritten, 41u);
    EXPECT_EQ(steps_.front(), FirmwareStep::Boot);
    std::vector<uint8_t> flash = served_->flash();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    // Bytes 10257 up to 10496 are checked here, the 239 that fill page 41 after the image's end.
    EXPECT_TRUE(std::all_of(flash.begin() + static_cast<long>(image.size()), flash.begin() + 41 * 256,
                            [](uint8_t b) { return b == 0; }))
        << "the short last page is padded with zeros";
    EXPECT_GT(outcome.brick, 0);
    ASSERT_EQ(brick_->files().size(), 1u) << "the demo files are gone with the old firmware";
}

// The cable pulled at page 500: the brick keeps ticking, and a second attempt writes it whole.
TEST_F(FirmwareLink, ALinkDroppedAtPage500LeavesABrickThatCanBeWrittenAgain) {
    serve(true, 500);
    const std::vector<uint8_t> image = testsupport::firmwareImageForTests();
    const FirmwareOutcome dropped = writeFirmware(0, image, recordPages());
    EXPECT_EQ(dropped.failure, FirmwareFailure::LinkLost);
    EXPECT_EQ(dropped.step, FirmwareStep::WritePages);
    EXPECT_EQ(dropped.pagesWritten, 499u) << "page 500 was programmed, but its read-back never came";
    EXPECT_EQ(dropped.reason.cause, FailureCause::LinkLost);
    EXPECT_TRUE(brick_->inBootRom());
    EXPECT_TRUE(tickingBrickListed());

    // The same served brick is written, again with handle 0, as it still ticks. An empty callback
    // leaves the records of the first attempt as they are.
    const FirmwareOutcome again = writeFirmware(0, image, {});
    ASSERT_TRUE(again.succeeded()) << static_cast<int>(again.step) << " " << again.reason.status;
    // No padding here, unlike in the first test, so the comparison holds for an image exactly as
    // long as the flash.
    EXPECT_TRUE(served_->flash() == image);
    EXPECT_GT(again.brick, 0);
}

struct NotAFirmware {
    const char* name;
    std::vector<uint8_t> bytes;
    FirmwareImageCheck check;
};

// A failing case prints its name, not its bytes.
void PrintTo(const NotAFirmware& c, std::ostream* os) { *os << c.name; }

// FirmwareLink already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class RefusedImage : public FirmwareLink, public testing::WithParamInterface<NotAFirmware> {};

TEST_P(RefusedImage, NothingIsSentToTheBrick) {
    serve(false);
    const BrickHandle brick = connectBrick(kNxtBrickKind, 0);
    ASSERT_GT(brick, 0);
    // Counted after the connect, whose own telegrams would otherwise spoil the comparison.
    const uint32_t telegramsBefore = brick_->telegramCount();
    EXPECT_EQ(checkFirmwareImage(GetParam().bytes), GetParam().check);
    const FirmwareOutcome outcome = writeFirmware(brick, GetParam().bytes, recordPages());
    EXPECT_EQ(outcome.failure, FirmwareFailure::NotAFirmware);
    EXPECT_TRUE(steps_.empty());
    EXPECT_EQ(brick_->telegramCount(), telegramsBefore);
    EXPECT_FALSE(brick_->inBootRom());
    // More than one file means the demo files survived; after a firmware write the settings file
    // alone is left.
    EXPECT_GT(brick_->files().size(), 1u);
}

std::vector<uint8_t> pngBytes() {
    // The eight signature bytes of a PNG and 4000 more make 4008, well within the flash, so the
    // refusal must come from the vectors and not from the size.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::vector<uint8_t> rest = testsupport::patternBytes(4000);
    png.insert(png.end(), rest.begin(), rest.end());
    return png;
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedImage,
                         testing::Values(NotAFirmware{"Png", pngBytes(), FirmwareImageCheck::NoArmVectors},
                                         NotAFirmware{"Empty", {}, FirmwareImageCheck::Empty},
                                         NotAFirmware{"Of300KB", testsupport::testFirmwareImage(300 * 1024),
                                                      FirmwareImageCheck::TooLarge},
                                         NotAFirmware{"VectorsOnlyAtTheStart",
                                                      [] {
                                                          std::vector<uint8_t> image =
                                                              testsupport::testFirmwareImage(4096);
                                                          // Index 31 is the top byte of the eighth 32-bit
                                                          // word, which in little-endian ARM code holds the
                                                          // condition and opcode bits. The other seven vectors
                                                          // stay as they were, so a check of the first ones
                                                          // alone would let this image pass.
                                                          image[7 * 4 + 3] =
                                                              0x00;  // the last vector no branch
                                                          return image;
                                                      }(),
                                                      FirmwareImageCheck::NoArmVectors}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FirmwareImageFile, IsReadNoFurtherThanABrickHolds) {
    TempDir dir;
    std::vector<uint8_t> image;
    EXPECT_EQ(readFirmwareImage(dir.file("missing.bin"), &image), FirmwareImageCheck::Unreadable);
    EXPECT_EQ(readFirmwareImage(dir.path(), &image), FirmwareImageCheck::Unreadable) << "a folder";
    ASSERT_TRUE(testsupport::writeFileBytes(dir.file("big.bin"), testsupport::testFirmwareImage(2 * 262144)));
    EXPECT_EQ(readFirmwareImage(dir.file("big.bin"), &image), FirmwareImageCheck::TooLarge);
    // One byte more than the flash holds: enough to tell that the file of 524288 bytes is too
    // large without reading the rest.
    EXPECT_EQ(image.size(), 262145u);
    const std::vector<uint8_t> whole = testsupport::testFirmwareImage();
    ASSERT_TRUE(testsupport::writeFileBytes(dir.file("nxt.rfw"), whole));
    EXPECT_EQ(readFirmwareImage(dir.file("nxt.rfw"), &image), FirmwareImageCheck::Fits);
    // The vector still held the oversized read, so equality also shows that the call replaced its
    // contents.
    EXPECT_EQ(image, whole);
}

}  // namespace
