// SPDX-License-Identifier: GPL-3.0-or-later
// The four file buttons: Download (PC file to brick, widget 22), Upload (brick file to PC,
// widget 23), Delete after a question (widget 24) and Play a sound file (widget 42). Each reads
// the explorer tree's and the brick file tree's selections afresh, does nothing and shows
// nothing when they do not fit, and otherwise reports the outcome in a message box (Play never
// does). UI thread; the argument is the dispatch table's and is not used.
#pragma once

#include <cstdint>
#include <string>

// Whether Download has something to send from this explorer path: a regular, non-empty file.
bool downloadablePcFile(const std::string& pcPath);

void downloadSelectedFile(int32_t unused = 0);
void uploadSelectedFile(int32_t unused = 0);
void deleteSelectedFile(int32_t unused = 0);
void playSelectedSoundFile(int32_t unused = 0);
