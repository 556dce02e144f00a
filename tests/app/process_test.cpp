// SPDX-License-Identifier: GPL-3.0-or-later
// The real quarvel executable as a child process on a private virtual display: its close box
// (the window manager's close message) ends it with exit code 0, and without any display it
// says so and ends at once instead of waiting for events that cannot come.
#include "support/temp_dir.h"
#include "x11_probe.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using testsupport::TempDir;

TEST(QuarvelProcess, CloseBoxEndsTheProgramWithExitCodeZero) {
    auto display = x11probe::VirtualDisplay::start(1280, 800);
    ASSERT_TRUE(display.has_value()) << "Xvfb did not start";
    auto connection = x11probe::Display::open(display->name());
    ASSERT_TRUE(connection.has_value());
    TempDir simulators;
    auto quarvel = x11probe::ChildProcess::start(
        {QUARVEL_EXECUTABLE},
        {"DISPLAY=" + display->name(), "NXT_SIM_DIR=" + simulators.path(), "QT_QPA_PLATFORM=xcb"}, true);
    ASSERT_TRUE(quarvel.has_value());

    const auto window = connection->waitForWindow("Quarvel", 30s);
    ASSERT_TRUE(window.has_value()) << "the window never appeared";
    ASSERT_TRUE(connection->requestClose(*window));

    const auto exitCode = quarvel->waitForExit(20s);
    ASSERT_TRUE(exitCode.has_value()) << (quarvel->endedBySignal() ? "killed by a signal" : "still running");
    EXPECT_EQ(*exitCode, 0);
}

TEST(QuarvelProcess, WithoutADisplayItEndsAtOnce) {
    TempDir simulators;
    auto quarvel = x11probe::ChildProcess::start(
        {QUARVEL_EXECUTABLE},
        {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "NXT_SIM_DIR=" + simulators.path()}, true);
    ASSERT_TRUE(quarvel.has_value());
    const auto exitCode = quarvel->waitForExit(20s);
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 1);
}

}  // namespace
