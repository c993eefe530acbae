// Screen density. Stored layouts are in pixels at DesignDpi; a window shows
// them at the density of the monitor it is on.
#pragma once

#include "WinApi.h"

inline constexpr int DesignDpi = 96;

// A length of the stored layout at the given density, rounded to the nearest pixel.
inline int ScaleToDpi(int designPixels, int dpi) {
    return MulDiv(designPixels, dpi, DesignDpi);
}

// The density a window is shown at: its monitor's with per-monitor awareness,
// the system's otherwise (and on Windows 7, which knows only that).
int WindowDpi(HWND window);
