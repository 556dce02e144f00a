// SPDX-License-Identifier: GPL-3.0-or-later
// Narrow arrow buttons for the spin fields. The window's layout gives a spin field 40 pixels; with
// the style's usual arrow buttons of about 16 pixels its edit part shows three digits of "14000".
#include "spin_field_style.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionComplex>

namespace ui::detail {
namespace {

class NarrowSpinFieldStyle final : public QProxyStyle {
public:
    explicit NarrowSpinFieldStyle(const QString& baseStyleName) : QProxyStyle(baseStyleName) {}

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget) const override {
        if (control == CC_SpinBox) {
            constexpr int kArrowWidthPx = 8;
            const QRect frame = option->rect;
            const int upperHeight = frame.height() / 2;
            switch (subControl) {
                case SC_SpinBoxUp:
                    return QRect(frame.right() - kArrowWidthPx, frame.top() + 1, kArrowWidthPx,
                                 upperHeight - 1);
                case SC_SpinBoxDown:
                    return QRect(frame.right() - kArrowWidthPx, frame.top() + upperHeight, kArrowWidthPx,
                                 frame.height() - upperHeight - 1);
                case SC_SpinBoxEditField:
                    return QRect(frame.left() + 1, frame.top() + 1, frame.width() - kArrowWidthPx - 2,
                                 frame.height() - 2);
                default:
                    break;
            }
        }
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
};

}  // namespace

QStyle* spinFieldStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new NarrowSpinFieldStyle(QApplication::style()->name());
        style->setParent(qApp);  // lives as long as the widgets that use it
    }
    return style;
}

}  // namespace ui::detail
