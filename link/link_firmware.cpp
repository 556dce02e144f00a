// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware write over the driver's boot-ROM operations. Its waits (for the ticking brick after
// BOOT, for the NXT after the start) search again every fifth of a second until their bound: the
// devices come and go on the bus, and nothing tells the PC when.
#include "link_firmware.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "detail/link_text.h"
#include "link_brick_list.h"
#include "link_connection.h"
#include "nxt_driver.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSearchPause = std::chrono::milliseconds(200);
// A resource name ending in this marks a brick in firmware-update mode. The search for the boot
// ROM looks for it, and the wait for the restarted brick skips it.
constexpr const char* kFirmwareUpdateSuffix = "::FIRMWARE-UPDATE";

// Reads the word with its lowest byte first: FE FF FF EA gives 0xEAFFFFFE. There is no bounds
// check, so the caller must make sure that offset + 3 lies within `bytes`.
uint32_t wordAt(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

bool isFirmwareUpdateName(const std::string& name) {
    const std::string suffix = kFirmwareUpdateSuffix;
    // The length is tested first because the subtraction would wrap for a shorter name and compare
    // would then throw.
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Sorts more coarsely than failureReasonOf, and not always alike: NXT_ERR_OPEN_FAILED is LinkLost
// here but NoBrick there, so an outcome's `failure` and its `reason` can name different causes.
FirmwareFailure failureOfStatus(int32_t status) {
    switch (status) {
        case NXT_ERR_BOOT_NOT_OVER_USB:
            return FirmwareFailure::BootNotOverUsb;
        case NXT_ERR_PROGRAM_RUNNING:
            return FirmwareFailure::ProgramRunning;
        case NXT_ERR_NOT_AN_NXT:
            return FirmwareFailure::NotAnNxt;
        case NXT_ERR_FLASH_LOCKED:
            return FirmwareFailure::FlashLocked;
        case NXT_ERR_FLASH_PROGRAMMING:
            return FirmwareFailure::FlashProgramming;
        case NXT_ERR_FLASH_VERIFY:
            return FirmwareFailure::FlashVerify;
        case NXT_ERR_TIMEOUT:
        case NXT_ERR_LINK_LOST:
        case NXT_ERR_USB:
        case NXT_ERR_IO:
        case NXT_ERR_MALFORMED_REPLY:
        case NXT_ERR_OPEN_FAILED:
            return FirmwareFailure::LinkLost;
        default:
            return FirmwareFailure::Other;
    }
}

// The resource names of one search, with the driver's iterator walked and given back.
std::vector<std::string> listedResourceNames() {
    std::vector<std::string> names;
    int32_t status = 0;
    // A search that cannot start skips the loop and gives an empty list, so callers cannot tell it
    // from a search that found nothing. Any non-zero status ends the walk, the end of the list
    // included.
    const int32_t iterator = nFANTOM100_createNXTIterator(0, 0, &status);
    while (status == 0) {
        linkdetail::NameBuffer name = {};
        nFANTOM100_iNXTIterator_getName(iterator, name, &status);
        if (status != 0) break;
        names.push_back(linkdetail::textFromNameBuffer(name));
        nFANTOM100_iNXTIterator_advance(iterator, &status);
    }
    int32_t ignored = 0;
    if (iterator > 0) nFANTOM100_destroyNXTIterator(iterator, &ignored);
    return names;
}

// Opens the boot ROM of the brick in firmware-update mode of that resource name, or of the first
// one listed for an empty name: the boot ROM handle, 0 with *status when none is listed
// (NXT_ERR_NO_BRICK_FOUND) or it cannot be opened.
int32_t openBootRomNamed(const std::string& wanted, uint32_t* chipId, int32_t* status) {
    *status = 0;
    const int32_t iterator = nFANTOM100_createNXTIterator(0, 0, status);
    int32_t rom = 0;
    // `walk` steers the loop while *status holds the answer, preset to "not found" and changed
    // only by an attempt to open. A search that itself fails is thus also told as not found, which
    // lets run() search again.
    int32_t walk = *status;
    *status = NXT_ERR_NO_BRICK_FOUND;
    while (walk == 0) {
        linkdetail::NameBuffer name = {};
        nFANTOM100_iNXTIterator_getName(iterator, name, &walk);
        const std::string text = linkdetail::textFromNameBuffer(name);
        // `walk` is tested again because getName may just have failed, and `text` then holds no
        // listed name.
        if (walk == 0 && isFirmwareUpdateName(text) && (wanted.empty() || wanted == text)) {
            // The iterator marks which device to open, so it is destroyed only after this call.
            // The first match ends the walk even if opening fails; its status goes back to the
            // caller and no other brick is tried.
            rom = nxtFirmware_openBootRom(iterator, chipId, status);
            break;
        }
        if (walk == 0) nFANTOM100_iNXTIterator_advance(iterator, &walk);
    }
    int32_t ignored = 0;
    if (iterator > 0) nFANTOM100_destroyNXTIterator(iterator, &ignored);
    return rom;
}

// Carries one firmware write from the image check to the reconnected brick. The steps fill a
// single outcome_, and every exit returns a copy of it. The image and the progress callback are
// only referred to, so both must outlive the object. The page count is not set back between runs,
// so each object serves one run.
class FirmwareRun {
public:
    FirmwareRun(std::span<const uint8_t> image, const FirmwareProgress& progress)
        : image_(image), progress_(progress) {
        // Rounds up, so a partly filled last page counts: one byte more than a full page makes 2
        // pages.
        outcome_.pagesTotal =
            static_cast<uint32_t>((image.size() + kFirmwarePageBytes - 1) / kFirmwarePageBytes);
    }

    FirmwareOutcome run(BrickHandle brick, const FirmwareWriteOptions& options);

private:
    void enter(FirmwareStep step) {
        // The step is stored before the callback is told, and it stays in outcome_ on failure,
        // showing how far the write came.
        outcome_.step = step;
        if (progress_) progress_(step, outcome_.pagesWritten, outcome_.pagesTotal);
    }
    FirmwareOutcome fail(FirmwareFailure failure, int32_t status) {
        outcome_.failure = failure;
        // failureReasonOf(status) gives "no failure" for 0, so a failure without a driver status,
        // such as NotAFirmware, is recorded as Other to keep reason.failed() true.
        outcome_.reason = status < 0 ? failureReasonOf(static_cast<LinkStatus>(status))
                                     : failureReasonOf(FailureCause::Other);
        return outcome_;
    }
    FirmwareOutcome failStatus(int32_t status) { return fail(failureOfStatus(status), status); }
    int32_t writePages(int32_t rom);
    FirmwareOutcome waitForBrick(const std::vector<std::string>& before, int32_t waitMs);

    std::span<const uint8_t> image_;
    const FirmwareProgress& progress_;
    FirmwareOutcome outcome_;
};

int32_t FirmwareRun::writePages(int32_t rom) {
    for (uint32_t page = 0; page < outcome_.pagesTotal; ++page) {
        const size_t offset = static_cast<size_t>(page) * kFirmwarePageBytes;
        // The last page may be short: an image of two full pages and 10 bytes passes 10 for page
        // 2. pagesTotal is rounded up from the same size, so offset stays below it and the
        // subtraction cannot wrap.
        const auto count =
            static_cast<uint32_t>(std::min<size_t>(kFirmwarePageBytes, image_.size() - offset));
        int32_t status = 0;
        nxtFirmware_writePage(rom, page, image_.data() + offset, count, &status);
        if (status != 0) return status;
        // Counted only after the driver reports success, so after a failure pagesWritten is also
        // the index of the page that failed.
        ++outcome_.pagesWritten;
        if (progress_) progress_(FirmwareStep::WritePages, outcome_.pagesWritten, outcome_.pagesTotal);
    }
    return 0;
}

FirmwareOutcome FirmwareRun::waitForBrick(const std::vector<std::string>& before, int32_t waitMs) {
    enter(FirmwareStep::WaitForBrick);
    const std::set<std::string> known(before.begin(), before.end());
    const auto end = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        // The brick that came back is a USB brick not listed before the start.
        for (const std::string& name : listedResourceNames()) {
            // A name in `known` was listed before the start and belongs to some other device, so
            // it must not be taken for the brick just written.
            if (known.count(name) || isFirmwareUpdateName(name) || classifyResource(name) != 0) continue;
            const ConnectOutcome connected = connectResourceName(name);
            // A failed connection is not final: the remaining names are tried, then the search
            // repeats until the time is up.
            if (connected.brick > 0) {
                outcome_.brick = connected.brick;
                enter(FirmwareStep::Done);
                return outcome_;
            }
        }
        // The time is tested after a search, so even a wait of 0 searches once.
        if (Clock::now() >= end) return fail(FirmwareFailure::BrickNotBack, NXT_ERR_NO_BRICK_FOUND);
        std::this_thread::sleep_for(kSearchPause);
    }
}

FirmwareOutcome FirmwareRun::run(BrickHandle brick, const FirmwareWriteOptions& options) {
    // Checked before the brick is touched, so a file that is no firmware leaves it running as it
    // was. The step is set directly, without telling the progress callback.
    if (checkFirmwareImage(image_) != FirmwareImageCheck::Fits) {
        outcome_.step = FirmwareStep::Boot;
        return fail(FirmwareFailure::NotAFirmware, 0);
    }
    int32_t status = 0;
    // Without a brick handle the BOOT is skipped, and a brick already in firmware-update mode is
    // looked for.
    if (brick > 0) {
        enter(FirmwareStep::Boot);
        nxtFirmware_boot(brick, &status);
        if (status != 0) return failStatus(status);
    }
    enter(FirmwareStep::FindBootRom);
    // With no brick to reboot there is nothing to wait for: the bound is now, and the loop below
    // ends after one search.
    const auto end = Clock::now() + std::chrono::milliseconds(brick > 0 ? options.bootRomWaitMs : 0);
    int32_t rom = 0;
    for (;;) {
        rom = openBootRomNamed(options.bootRomResource, &outcome_.chipId, &status);
        // Only "not found" is worth another search; any other status comes from a brick that was
        // listed but did not open, and ends the loop at once.
        if (rom > 0 || status != NXT_ERR_NO_BRICK_FOUND || Clock::now() >= end) break;
        std::this_thread::sleep_for(kSearchPause);
    }
    if (rom <= 0) {
        if (status == NXT_ERR_NO_BRICK_FOUND) return fail(FirmwareFailure::NoTickingBrick, status);
        outcome_.step = FirmwareStep::OpenBootRom;
        return failStatus(status);
    }
    // The search above has already opened the boot ROM, so this step is told after the fact.
    enter(FirmwareStep::OpenBootRom);
    enter(FirmwareStep::PrepareFlash);
    nxtFirmware_prepareFlash(rom, &status);
    if (status == 0) {
        enter(FirmwareStep::WritePages);
        status = writePages(rom);
    }
    int32_t ignored = 0;
    // Read while the boot ROM is still open, so a failed write reports its transfers too.
    // `ignored` keeps this call and the close from overwriting the status being returned.
    outcome_.bootRomTransfers = nxtFirmware_transfers(rom, &ignored);
    if (status != 0) {
        nxtFirmware_closeBootRom(rom, &ignored);
        return failStatus(status);
    }
    // Listed before the start on purpose: taken later, the list could already hold the restarted
    // brick, and waitForBrick would skip it until its time ran out.
    const std::vector<std::string> before = listedResourceNames();
    enter(FirmwareStep::StartFirmware);
    outcome_.bootRomTransfers = nxtFirmware_transfers(rom, &ignored) + 1;  // and the start itself
    nxtFirmware_start(rom, &status);
    if (status != 0) return failStatus(status);
    return waitForBrick(before, options.brickWaitMs);
}

}  // namespace

FirmwareImageCheck checkFirmwareImage(std::span<const uint8_t> image) {
    if (image.empty()) return FirmwareImageCheck::Empty;
    if (image.size() > kFirmwareImageMaxBytes) return FirmwareImageCheck::TooLarge;
    constexpr size_t kVectorWords = 8;
    // Keeps wordAt within the image: the loop reads 8 words, 32 bytes.
    if (image.size() < kVectorWords * 4) return FirmwareImageCheck::NoArmVectors;
    for (size_t i = 0; i < kVectorWords; ++i) {
        const uint32_t word = wordAt(image, i * 4);
        // Each vector must be an ARM instruction that jumps: a branch, or a load of pc from a
        // nearby address, as 0xE59FF018, which masks to 0xE59FF000. A no-op passes except in the
        // first word, the reset vector, which has to lead somewhere.
        const bool branch = (word & 0xFF000000) == 0xEA000000;
        const bool loadPc = (word & 0xFFFFF000) == 0xE59FF000;
        const bool noOp = i > 0 && word == 0xE1A00000;
        if (!branch && !loadPc && !noOp) return FirmwareImageCheck::NoArmVectors;
    }
    return FirmwareImageCheck::Fits;
}

FirmwareImageCheck readFirmwareImage(const std::string& pcPath, std::vector<uint8_t>* image) {
    image->clear();
    struct stat info {};
    // Refuses folders, pipes and devices before opening, since opening a pipe could block.
    if (stat(pcPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return FirmwareImageCheck::Unreadable;
    std::ifstream in(pcPath, std::ios::binary);
    if (!in) return FirmwareImageCheck::Unreadable;
    // One byte more than fits tells a file too large without reading all of it.
    image->resize(kFirmwareImageMaxBytes + 1);
    in.read(reinterpret_cast<char*>(image->data()), static_cast<std::streamsize>(image->size()));
    // A file that fits ends before the buffer is full, which sets eofbit and failbit; only badbit
    // means a real read error.
    if (in.bad()) {
        image->clear();
        return FirmwareImageCheck::Unreadable;
    }
    // Cuts the buffer to what was read, so an empty file becomes Empty. For a file too large the
    // bytes stay in `image`, so callers must go by the result and not by whether it is empty.
    image->resize(static_cast<size_t>(in.gcount()));
    return checkFirmwareImage(*image);
}

FirmwareOutcome writeFirmware(BrickHandle brick, std::span<const uint8_t> image,
                              const FirmwareProgress& progress, const FirmwareWriteOptions& options) {
    return FirmwareRun(image, progress).run(brick, options);
}

// Searches anew on each call; false also covers a search that failed.
bool tickingBrickListed() {
    for (const std::string& name : listedResourceNames())
        if (isFirmwareUpdateName(name)) return true;
    return false;
}
