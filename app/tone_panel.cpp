// SPDX-License-Identifier: GPL-3.0-or-later
// The tone actions. playTone does not wait for the tone to end, so the melody's pauses are what
// spaces the tones; the window takes no input while it plays, and what the user clicked meanwhile
// is dropped, not played afterwards.
#include "app/tone_panel.h"

#include "app/app_state.h"
#include "app/widget_ids.h"
#include "link/brick_link.h"
#include "ui/ui.h"

#include <chrono>
#include <thread>

namespace {

constexpr int32_t kToneCount = 10;
constexpr int32_t kSingleToneDurationMs = 500;
constexpr int32_t kMelodyToneDurationMs = 200;
constexpr int32_t kMelodyPauseMs = 200;

}  // namespace

void playToneAction(int32_t tone) {
    if (tone < 1 || tone > kToneCount) {
        return;
    }
    const int32_t frequencyHz = ui::spinNumber(widgets::toneSpinField(tone));
    playTone(currentBrickHandle.load(), frequencyHz, kSingleToneDurationMs);
}

void playMelody(int32_t /*unused*/) {
    const ui::InputDropped noInput;
    for (int32_t tone = 1; tone <= kToneCount; ++tone) {
        const int32_t frequencyHz = ui::spinNumber(widgets::toneSpinField(tone));
        playTone(currentBrickHandle.load(), frequencyHz, kMelodyToneDurationMs);
        if (tone < kToneCount) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kMelodyPauseMs));
        }
    }
}
