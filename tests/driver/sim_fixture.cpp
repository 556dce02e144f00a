// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated-brick fixture and the whole-file helpers of the end-to-end tests.
#include "sim_fixture.h"

namespace drivertest {

// Puts a simulated brick behind the real driver and wraps the driver's calls into whole steps for
// the tests. A server started on the brick listens under the fixture's temporary folder; the
// opening and listing helpers then find it through the driver's own search. The two transfer
// helpers need only an open brick and report the first status that failed. The fatal assertion
// here leaves this function alone, so a caller carries on after a failed start.
void SimFixture::serve(nxtsim::BrickConfig config, bool socket, bool pty) {
    brick_ = std::make_unique<nxtsim::Brick>(std::move(config));
    nxtsim::ServerOptions options;
    options.runtimeDir = temp_.path();
    options.socket = socket;
    options.pty = pty;
    std::string error;
    server_ = nxtsim::Server::start(*brick_, options, &error);
    ASSERT_TRUE(server_) << error;
}

int32_t SimFixture::openFirstBrick(uint8_t bluetooth) {
    int32_t status = 0;
    const int32_t iterator = nFANTOM100_createNXTIterator(bluetooth, 1000, &status);
    EXPECT_EQ(status, NXT_OK) << nxtStatusName(status);
    if (status != NXT_OK) return 0;
    const int32_t nxt = nFANTOM100_iNXTIterator_getNXT(iterator, &status);
    EXPECT_EQ(status, NXT_OK) << nxtStatusName(status);
    // Overwrites status, so the result of fetching the brick had to be checked before.
    nFANTOM100_destroyNXTIterator(iterator, &status);
    return nxt;
}

int32_t SimFixture::serveAndOpen(bool bluetooth) {
    // The old server goes first, because serve() replaces the brick it was started on.
    server_.reset();
    nxtsim::BrickConfig config;
    config.attachment = bluetooth ? nxtsim::Attachment::Bluetooth : nxtsim::Attachment::Usb;
    serve(config);
    if (bluetooth) {
        char paired[NXT_NAME_BUFFER_SIZE];
        int32_t status = 0;
        nFANTOM100_pairBluetooth("BTH::SIM::0016530A757B", "1234", paired, &status);
        EXPECT_EQ(status, NXT_OK) << nxtStatusName(status);
        if (status != NXT_OK) return 0;
    }
    const int32_t nxt = openFirstBrick(bluetooth ? 1 : 0);
    EXPECT_GT(nxt, 0);
    return nxt;
}

std::vector<std::string> SimFixture::resourceNames(uint8_t bluetooth) {
    std::vector<std::string> names;
    int32_t status = 0;
    const int32_t iterator = nFANTOM100_createNXTIterator(bluetooth, 1000, &status);
    // A failed or empty search skips the loop; afterwards the advance's status decides, so the end
    // of the list and a fault both stop it without failing the test.
    while (status == NXT_OK) {
        char name[NXT_NAME_BUFFER_SIZE];
        nFANTOM100_iNXTIterator_getName(iterator, name, &status);
        names.push_back(name);
        nFANTOM100_iNXTIterator_advance(iterator, &status);
    }
    if (iterator) nFANTOM100_destroyNXTIterator(iterator, &status);
    return names;
}

Transfer writeBrickFile(int32_t nxt, const std::string& name, const std::vector<uint8_t>& data) {
    Transfer result;
    const int32_t file = nFANTOM100_iNXT_createFile(nxt, name.c_str(), &result.status);
    if (result.status != NXT_OK) return result;
    nFANTOM100_iFile_openForWrite(file, static_cast<uint32_t>(data.size()), &result.status);
    if (result.status == NXT_OK) {
        result.movedBytes =
            nFANTOM100_iFile_write(file, data.data(), static_cast<uint32_t>(data.size()), &result.status);
        // The close has a status of its own: it must not hide a failed write, yet WRITEs go
        // unanswered, so a lost link may show only here.
        int32_t closeStatus = 0;
        nFANTOM100_iFile_close(file, &closeStatus);
        if (result.status == NXT_OK) result.status = closeStatus;
    }
    int32_t ignored = 0;
    nFANTOM100_iNXT_destroyFile(nxt, file, &ignored);
    return result;
}

Transfer readBrickFile(int32_t nxt, const std::string& name) {
    Transfer result;
    const int32_t file = nFANTOM100_iNXT_createFile(nxt, name.c_str(), &result.status);
    if (result.status != NXT_OK) return result;
    const uint32_t size = nFANTOM100_iFile_getSize(file, &result.status);
    if (result.status == NXT_OK) nFANTOM100_iFile_openForRead(file, &result.status);
    if (result.status == NXT_OK) {
        // Sized before reading, so data keeps the full length after a short read: 58 of 100 bytes
        // moved leave 42 zeros, and only movedBytes tells.
        result.data.resize(size);
        result.movedBytes = nFANTOM100_iFile_read(file, result.data.data(), size, &result.status);
        int32_t closeStatus = 0;
        nFANTOM100_iFile_close(file, &closeStatus);
        if (result.status == NXT_OK) result.status = closeStatus;
    }
    int32_t ignored = 0;
    nFANTOM100_iNXT_destroyFile(nxt, file, &ignored);
    return result;
}

}  // namespace drivertest
