#include "TextWidth.h"

#include "Handles.h"

int TextWidth(HFONT font, const std::string& text) {
    ScreenDC screen;
    SelectedObject selected(screen.get(), font);
    RECT rect{};
    DrawTextA(screen.get(), text.c_str(), static_cast<int>(text.size()), &rect,
              DT_CALCRECT | DT_SINGLELINE);
    return static_cast<int>(rect.right - rect.left);
}
