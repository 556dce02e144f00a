// Strict conversion over the widget layer's Qt-free converter: its two directions are inverse
// for every byte string, so a name converts losslessly exactly when converting it back gives
// the original. Anything it replaced by '?' fails that test.
#include "app/text_encoding.h"

#include "ui/ui.h"

std::optional<std::string> brickNameFromPcName(const std::string& utf8Name) {
    std::string converted = ui::utf8ToWindows1252(utf8Name);
    if (ui::windows1252ToUtf8(converted) != utf8Name) {
        return std::nullopt;
    }
    return converted;
}

std::string pcNameFromBrickName(const std::string& windows1252Name) {
    return ui::windows1252ToUtf8(windows1252Name);
}
