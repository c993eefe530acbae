#include "WorkArea.h"

#include <algorithm>

namespace {

// The start of a span of the given length placed inside [low, high).
LONG PlacedInside(LONG start, LONG length, LONG low, LONG high) {
    return std::max(low, std::min(start, high - length));
}

} // namespace

POINT PlacedInside(const RECT& rect, const RECT& area) {
    return POINT{PlacedInside(rect.left, rect.right - rect.left, area.left, area.right),
                 PlacedInside(rect.top, rect.bottom - rect.top, area.top, area.bottom)};
}

bool IsOnAMonitor(HWND window) {
    return MonitorFromWindow(window, MONITOR_DEFAULTTONULL) != nullptr;
}

void KeepInsideWorkArea(HWND window) {
    // A move onto a monitor of another density rescales the window during the
    // move, and the new frame may reach past the work area again: it is
    // placed once more at its new size. A window between two densities could
    // go back and forth, so the rounds are few.
    constexpr int Rounds = 3;
    for (int round = 0; round < Rounds; ++round) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
            return;
        RECT rect{};
        if (!GetWindowRect(window, &rect))
            return;
        const POINT placed = PlacedInside(rect, monitor.rcWork);
        if (placed.x == rect.left && placed.y == rect.top)
            return;
        SetWindowPos(window, nullptr, placed.x, placed.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}
