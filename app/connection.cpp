// The connection attempt. The attempt itself blocks the UI thread until the link answers; what
// the user is told about the result belongs to the connection report.
#include "app/connection.h"

#include "app/app_state.h"
#include "app/connection_report.h"
#include "link/brick_link.h"

void connectionAttempt(int32_t portSelector) {
    const BrickHandle handle = connectBrick(kNxtBrickKind, portSelector);
    currentBrickHandle.store(handle);
    reportConnectResult(handle);
}
