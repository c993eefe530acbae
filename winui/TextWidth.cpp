#include "TextWidth.h"

// DrawText with DT_CALCRECT measures as the controls draw: a label's and a
// button's caption with its '&' prefixes, a list's items with DT_NOPREFIX.
int TFontMeasure::DrawnWidth(const std::string& text, UINT format) const {
    RECT rect{};
    DrawTextA(screen_.get(), text.c_str(), static_cast<int>(text.size()), &rect,
              DT_CALCRECT | DT_SINGLELINE | format);
    return static_cast<int>(rect.right - rect.left);
}

int TFontMeasure::CaptionWidth(const std::string& text) const {
    return DrawnWidth(text, 0);
}

int TFontMeasure::LiteralWidth(const std::string& text) const {
    return DrawnWidth(text, DT_NOPREFIX);
}
