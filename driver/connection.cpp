// SPDX-License-Identifier: GPL-3.0-or-later
// One exchange at a time per brick connection, and the loss of a connection on a transport fault.
#include "connection.h"

#include "nxt_driver.h"
#include "system_commands.h"
#include "telegram.h"
#include "trace.h"

namespace nxtdriver {
namespace {

constexpr uint8_t kGetCurrentProgramName = 0x11;
constexpr uint8_t kKeepAlive = 0x0D;
constexpr uint8_t kStatusNoActiveProgram = 0xEC;
// No user file has this name: the brick takes every name as a pattern, and this one holds no '*'.
constexpr const char* kSettleFileName = "~quarvel-settle~";

}  // namespace

BrickConnection::BrickConnection(std::unique_ptr<Transport> transport, std::string key,
                                 std::shared_ptr<OpenBrickHandles> openHandles)
    : transport_(std::move(transport)),
      key_(std::move(key)),
      linkKind_(transport_ ? transport_->linkKind() : LinkKind::Usb),
      openHandles_(std::move(openHandles)) {}

int32_t BrickConnection::exchange(std::span<const uint8_t> telegram, std::vector<uint8_t>* reply) {
    std::lock_guard lock(mutex_);
    return exchangeLocked(telegram, reply);
}

int32_t BrickConnection::exchangeLocked(std::span<const uint8_t> telegram, std::vector<uint8_t>* reply) {
    if (!transport_) return NXT_ERR_LINK_LOST;
    int32_t status = transport_->send(telegram);
    if (status == NXT_OK) openHandles_->noteSent(telegram);
    if (status == NXT_OK && reply) {
        status = transport_->receive(*reply);
        // A reply of another type or opcode answers some other telegram: a stale or doubled
        // reply, or a brick out of step. Every later reply would be one off, so the connection
        // goes, and the next open starts on a fresh transport that has dropped what was waiting.
        if (status == NXT_OK && telegram.size() >= 2) status = checkReplyHead(*reply, telegram[1]);
        if (status == NXT_OK) openHandles_->noteExchange(telegram, *reply);
    }
    traceExchange(key_, telegram, reply, status);
    // A refused telegram was never sent; anything else leaves the stream in an unknown place, and
    // a late reply would be taken for the answer to the next telegram.
    if (status != NXT_OK && status != NXT_ERR_INVALID_ARGUMENT) dropTransport();
    return status;
}

int32_t BrickConnection::exchangeLong(std::span<const uint8_t> telegram, std::vector<uint8_t>& reply,
                                      size_t maxReplyBytes, bool* inStep, const ReceiveProgress& arrived) {
    std::lock_guard lock(mutex_);
    *inStep = false;
    if (!transport_) return NXT_ERR_LINK_LOST;
    int32_t status = transport_->send(telegram);
    if (status == NXT_ERR_INVALID_ARGUMENT) *inStep = true;
    if (status == NXT_OK) status = transport_->receiveLong(reply, maxReplyBytes, inStep, arrived);
    // A whole reply that answers another telegram: the stream is one off, as in exchange().
    if (status == NXT_OK && telegram.size() >= 2) {
        status = checkReplyHead(reply, telegram[1]);
        *inStep = status == NXT_OK;
    }
    traceExchange(key_, telegram, &reply, status);
    if (status != NXT_OK && !*inStep) dropTransport();
    return status;
}

// A CLOSE sent without a reply is known to be carried out only once a later telegram is
// answered: one is sent before letting go, so that the handle is not left for the next
// connection to give back.
void BrickConnection::close() {
    std::lock_guard lock(mutex_);
    if (transport_ && openHandles_->closingUnconfirmed()) {
        const std::vector<uint8_t> keepAlive = {kDirectCommand, kKeepAlive};
        std::vector<uint8_t> reply;
        exchangeLocked(keepAlive, &reply);
    }
    dropTransport();
}

void BrickConnection::dropTransport() {
    if (!transport_) return;
    transport_.reset();
    openHandles_->noteConnectionGone();
}

// A brick that lost its link was as often switched off, put to sleep or out of battery: it
// has restarted, its handles are all free and are handed out again lowest-first, e.g. to a
// program started since, which keeps its own .rxe open and perhaps a data log open for writing
// (a CLOSE of an unfinished write makes the brick drop that file). With a program running,
// a leftover's number may well be the program's, so nothing is closed and the leftovers are kept
// for a later open; with none running, nobody but us can hold a handle.
void BrickConnection::releaseLeftoverHandles() {
    openHandles_->takeOverRecorded();
    if (openHandles_->empty()) return;
    const std::vector<uint8_t> askProgram = {kDirectCommand, kGetCurrentProgramName};
    std::vector<uint8_t> programReply;
    if (exchange(askProgram, &programReply) != NXT_OK) return;
    if (programReply.size() < 3 || programReply[2] != kStatusNoActiveProgram) return;
    const OpenBrickHandles::Release release = openHandles_->takeRelease();
    for (const std::vector<uint8_t>& telegram : release.telegrams) {
        std::vector<uint8_t> reply;
        if (exchange(telegram, &reply) != NXT_OK && lost()) return;
    }
    if (release.closesWrites) settleFreeFlash();
}

// A file closed before its last byte frees its sectors, but the brick reports the lower free
// flash until its next OPEN WRITE or DELETE, and every room check would refuse a file that fits.
// An empty file written and deleted again sets the figure right and leaves nothing behind.
void BrickConnection::settleFreeFlash() {
    std::vector<uint8_t> reply;
    if (exchange(syscmd::encodeOpenWrite(kSettleFileName, 0), &reply) != NXT_OK) return;
    syscmd::HandleReply opened;
    if (syscmd::decodeOpenWrite(reply, &opened) != NXT_OK) return;
    if (exchange(syscmd::encodeClose(opened.handle), &reply) != NXT_OK) return;
    exchange(syscmd::encodeDelete(kSettleFileName), &reply);
}

bool BrickConnection::lost() const {
    std::lock_guard lock(mutex_);
    return !transport_;
}

}  // namespace nxtdriver
