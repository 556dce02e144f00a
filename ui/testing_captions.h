// SPDX-License-Identifier: GPL-3.0-or-later
// Test support, private to ui/: a caption as the user reads it on the screen.
#pragma once

#include "ui/toolkit_state.h"

namespace ui::testing {

// The '&' that marks a shortcut letter dropped (a doubled one kept as one), and a shortcut
// shown after a tab left out. Windows-1252.
inline std::string captionAsShown(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) {
            ++i;
        }
        shown += caption[i];
    }
    return ui::detail::fromQt(shown.section(u'\t', 0, 0));
}

}  // namespace ui::testing
