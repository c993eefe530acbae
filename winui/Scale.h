// Stored layouts are in pixels at DesignDpi; a window shows them at the
// density of the monitor it is on. Portable: the layout computation uses it on
// the host as well.
#pragma once

#include <cstdint>

inline constexpr int DesignDpi = 96;

// A length of the stored layout at the given density, rounded to the nearest
// pixel with halves away from zero, as MulDiv rounds: the font height -11 at
// 144 pixels per inch is -17, and 511 is 767.
constexpr int ScaleToDpi(int designPixels, int dpi) {
    const std::int64_t product = std::int64_t{designPixels} * dpi;
    const std::int64_t half = DesignDpi / 2;
    return static_cast<int>(product >= 0 ? (product + half) / DesignDpi
                                         : (product - half) / DesignDpi);
}
