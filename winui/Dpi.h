// Screen density. Stored layouts are in pixels at DesignDpi; a window shows
// them at the density of the monitor it is on. The per-monitor functions are
// looked up at run time, since Windows 7 has none of them.
#pragma once

#include "WinApi.h"

inline constexpr int DesignDpi = 96;

// A length of the stored layout at the given density, rounded to the nearest pixel.
inline int ScaleToDpi(int designPixels, int dpi) {
    return MulDiv(designPixels, dpi, DesignDpi);
}

// The density a window is shown at: its monitor's with per-monitor awareness,
// the system's otherwise.
int WindowDpi(HWND window);

// The window rectangle, at the origin, around a client area of the given size.
RECT WindowRectForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi);
