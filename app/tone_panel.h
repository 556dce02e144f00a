// SPDX-License-Identifier: GPL-3.0-or-later
// The tone panel: ten tone rows, each a spin field holding a frequency in Hz and a button that
// plays it for 500 ms, and the melody button that plays all ten in a row. UI thread; no result
// is examined.
#pragma once

#include <cstdint>

// Tone 1..10: the number of its spin field, played for 500 ms.
void playToneAction(int32_t tone);

// Tones 1 to 10 for 200 ms each with a 200 ms pause after each of the first nine; each spin field
// is read just before its tone is sent. Holds the event loop for about two seconds. The argument
// is the dispatch table's and is not used.
void playMelody(int32_t unused = 0);
