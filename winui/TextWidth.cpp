#include "TextWidth.h"

#include "Handles.h"

namespace {

int DrawnWidth(HFONT font, const std::string& text, UINT format) {
    ScreenDC screen;
    SelectedObject selected(screen.get(), font);
    RECT rect{};
    DrawTextA(screen.get(), text.c_str(), static_cast<int>(text.size()), &rect,
              DT_CALCRECT | DT_SINGLELINE | format);
    return static_cast<int>(rect.right - rect.left);
}

} // namespace

int CaptionWidth(HFONT font, const std::string& text) {
    return DrawnWidth(font, text, 0);
}

int LiteralTextWidth(HFONT font, const std::string& text) {
    return DrawnWidth(font, text, DT_NOPREFIX);
}
