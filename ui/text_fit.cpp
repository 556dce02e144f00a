// SPDX-License-Identifier: GPL-3.0-or-later
// The font steps of `fontFitting`: width first (a narrower face keeps the height the layout
// expects), size only when no narrower face is enough.
#include "ui/text_fit.h"

#include <QFontMetrics>

namespace ui::detail {

QFont fontFitting(const QFont& base, const QString& text, int widthPx) {
    constexpr qreal kSmallestPointSize = 6.0;
    auto fits = [&text, widthPx](const QFont& font) {
        return QFontMetrics(font).horizontalAdvance(text) <= widthPx;
    };
    if (fits(base)) {
        return base;
    }
    QFont font = base;
    for (int stretch : {QFont::SemiCondensed, QFont::Condensed}) {
        font.setStretch(stretch);
        if (fits(font)) {
            return font;
        }
    }
    const qreal baseSize = base.pointSizeF() > 0 ? base.pointSizeF() : kSmallestPointSize;
    for (qreal size = baseSize - 0.5; size >= kSmallestPointSize; size -= 0.5) {
        font.setPointSizeF(size);
        if (fits(font)) {
            return font;
        }
    }
    return font;
}

}  // namespace ui::detail
