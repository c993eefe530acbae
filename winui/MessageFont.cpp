#include "MessageFont.h"

#include "Scale.h"

#include <cstring>

UniqueFont MakeMessageFont(int height, int dpi) {
    LOGFONTA font{};
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        font = metrics.lfMessageFont;
    } else {
        font.lfCharSet = DEFAULT_CHARSET;
        std::strcpy(font.lfFaceName, "MS Shell Dlg 2");
    }
    font.lfHeight = ScaleToDpi(height, dpi);
    font.lfWidth = 0;
    font.lfWeight = FW_NORMAL;
    font.lfItalic = FALSE;
    font.lfUnderline = FALSE;
    font.lfStrikeOut = FALSE;
    return UniqueFont(CreateFontIndirectA(&font));
}
