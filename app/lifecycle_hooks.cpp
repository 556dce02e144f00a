// The hooks: start-up starts the long-running status poller, shut-down stops and joins every
// poller before the driver closes, and each connection attempt is reported to the user.
#include "app/lifecycle_hooks.h"

#include "app/connection_report.h"
#include "app/status_poller.h"

const LifecycleHooks& lifecycleHooks() {
    static const LifecycleHooks hooks{
        .startStatusPoller = startStatusPoller,
        .stopStatusPollers = stopStatusPollers,
        .reportConnectResult = reportConnectResult,
    };
    return hooks;
}
