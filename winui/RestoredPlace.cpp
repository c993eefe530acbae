#include "RestoredPlace.h"

#include "UniqueHandle.h"

#include <algorithm>

namespace {

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT Moved(const RECT& rect, LONG dx, LONG dy) {
    return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// Where a window's placement is measured from, read off a hidden top-level
// popup made at the corner of the work area.
bool ReadOrigin(const RECT& work, POINT& origin) {
    const Unique<HWND, DestroyWindow> probe(CreateWindowExA(0, "STATIC", "", WS_POPUP, work.left,
                                                            work.top, 1, 1, nullptr, nullptr,
                                                            GetModuleHandleA(nullptr), nullptr));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    RECT rect{};
    if (!probe || !GetWindowPlacement(probe.get(), &placement) ||
        !GetWindowRect(probe.get(), &rect))
        return false;
    origin = POINT{rect.left - placement.rcNormalPosition.left,
                   rect.top - placement.rcNormalPosition.top};
    return true;
}

} // namespace

POINT TRestoredPlace::Origin(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info))
        return POINT{0, 0};
    auto known = std::find_if(origins_.begin(), origins_.end(),
                              [monitor](const TOrigin& o) { return o.Monitor == monitor; });
    if (known != origins_.end() && SameRect(known->Area, info.rcMonitor) &&
        SameRect(known->Work, info.rcWork))
        return known->Origin;
    POINT origin{};
    if (!ReadOrigin(info.rcWork, origin))
        return POINT{0, 0};
    const TOrigin read{monitor, info.rcMonitor, info.rcWork, origin};
    if (known != origins_.end())
        *known = read;
    else
        origins_.push_back(read);
    return origin;
}

RECT TRestoredPlace::Of(HWND window) {
    RECT rect{};
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (IsIconic(window) && GetWindowPlacement(window, &placement)) {
        // MonitorFromWindow takes a minimised window's place before it was
        // minimised.
        const POINT origin = Origin(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
        return Moved(placement.rcNormalPosition, origin.x, origin.y);
    }
    GetWindowRect(window, &rect);
    return rect;
}

void TRestoredPlace::Set(HWND window, const RECT& rect) {
    if (!IsIconic(window)) {
        SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // SetWindowPos would move the minimised window itself.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement))
        return;
    const POINT origin = Origin(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST));
    placement.rcNormalPosition = Moved(rect, -origin.x, -origin.y);
    placement.flags = 0;
    placement.showCmd = IsWindowVisible(window) ? SW_SHOWMINNOACTIVE : SW_HIDE;
    SetWindowPlacement(window, &placement);
}
