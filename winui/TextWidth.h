// How wide a line of text is drawn in a font, so that a form's layout can
// make controls wide enough for their texts in whatever face the system gives
// the form.
#pragma once

#include "Handles.h"
#include "Layout.h"
#include "WinApi.h"

// Measures texts as GDI draws them in one font, on the screen's device
// context, which it holds for its life with the font selected.
class TFontMeasure final : public TTextMeasure {
public:
    explicit TFontMeasure(HFONT font) : selected_(screen_.get(), font) {}

    int CaptionWidth(const std::string& text) const override;
    int LiteralWidth(const std::string& text) const override;

private:
    int DrawnWidth(const std::string& text, UINT format) const;

    ScreenDC screen_;
    SelectedObject selected_;
};
