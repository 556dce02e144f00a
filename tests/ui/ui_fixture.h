// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh toolkit and an empty main window for each widget layer test, torn down afterwards, and
// a helper that takes every queued event without blocking.
#pragma once

#include "ui/ui.h"
#include "ui/ui_testing.h"

#include <gtest/gtest.h>

#include <vector>

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::initToolkit());
        ASSERT_TRUE(ui::createMainWindow("Test", 20, 20, 500, 400));
    }
    void TearDown() override { ui::shutdownToolkit(); }

    static std::vector<ui::Event> takeEvents() {
        ui::testing::processEvents();
        std::vector<ui::Event> events;
        while (auto event = ui::testing::takePendingEvent()) {
            events.push_back(*event);
        }
        return events;
    }
};
