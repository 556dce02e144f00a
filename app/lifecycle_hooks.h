// The points where later parts of the application hook into start-up, the connection attempt and
// shut-down. A null hook is one whose part has not landed: it is skipped.
#pragma once

#include <cstdint>

struct LifecycleHooks {
    // Start-up step 7, after the window is built: starts the long-running status poller.
    void (*startStatusPoller)();
    // Shut-down, before stopLink: wakes every poller from its pause and waits until none uses
    // the link any more.
    void (*stopStatusPollers)();
    // After every connection attempt, with the handle just stored.
    void (*reportConnectResult)(int32_t handle);
};

const LifecycleHooks& lifecycleHooks();
