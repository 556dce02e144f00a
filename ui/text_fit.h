// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the widget layer: fitting a text into the few pixels the window's fixed layout gives it.
// The layout was drawn for a narrow dialog font; our fonts are wider, so a caption or a number
// that would be cut at its field's edge is set narrower, and then smaller, until it fits.
#pragma once

#include <QFont>
#include <QString>

namespace ui::detail {

// `base` as it is if `text` fits in widthPx; else narrowed (semi-condensed, condensed), and then
// condensed and smaller in half points down to six points, the first that fits; the smallest if
// none does.
QFont fontFitting(const QFont& base, const QString& text, int widthPx);

}  // namespace ui::detail
