// SPDX-License-Identifier: GPL-3.0-or-later
// The connection attempt and "Trennen". The attempt itself blocks the UI thread until the link
// answers; what the user is told about the result belongs to the connection report.
#include "app/connection.h"

#include "app/app_state.h"
#include "app/connection_failure_texts.h"
#include "app/connection_report.h"
#include "app/firmware_update.h"
#include "app/passkey_question.h"
#include "app/sensor_panel.h"
#include "app/status_poller.h"
#include "link/brick_link.h"

void connectionAttempt(int32_t portSelector) {
    PasskeyAsked asked{false, bluetoothPasskey()};
    const ConnectOutcome outcome = connectBrickWithReason(
        kNxtBrickKind, portSelector, [&asked](const std::string& resourceName, const std::string& proposed) {
            return asked.ask(parseResourceName(resourceName).address, proposed);
        });
    if (asked.cancelled) return;  // nothing was tried: the connection stays as it was
    resetSensorChoices();
    currentBrickHandle.store(outcome.brick);
    const ConnectFailure failure = connectFailureOf(outcome);
    // A ticking brick can be helped at once: its box offers the firmware write.
    if (failure == ConnectFailure::FirmwareUpdateMode &&
        offerFirmwareWrite(connectFailureLine(failure, portSelector))) {
        firmwareUpdateAction();
        return;
    }
    if (failure == ConnectFailure::FirmwareUpdateMode) return;
    reportConnectResult(outcome.brick, connectFailureLine(failure, portSelector, asked.passkeyTried));
}

void disconnectAction(int32_t /*unused*/) {
    // The handle goes first, so that no command or pass starts on the brick being let go of; a
    // pass in flight finds its handle gone and its report is not shown.
    const BrickHandle brick = currentBrickHandle.exchange(0);
    if (brick > 0) {
        disconnectBrick(brick);
    }
    applyPassReport(PassReport{});
}
