// SPDX-License-Identifier: GPL-3.0-or-later
// The look of the spin fields. Inside the widget layer only.
#pragma once

class QStyle;

namespace ui::detail {

// The style every spin field uses: the application's style with narrow arrow buttons, so that a
// field only 40 pixels wide still shows five digits. Made on first use; owned by the application.
QStyle* spinFieldStyle();

}  // namespace ui::detail
