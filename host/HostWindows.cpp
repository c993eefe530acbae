// Host stand-in for top-level windows and monitors, as Windows documents
// them for the placement of a window:
//  - a window's restored place (GetWindowPlacement's rcNormalPosition) is in
//    workspace coordinates for a top-level window that is not a tool window,
//    measured from the corner of the work area of the monitor that holds the
//    place, in screen coordinates otherwise;
//  - a minimised window's rectangle is its minimised one, far off every
//    monitor, and SetWindowPos moves that one, not the restored place;
//  - MonitorFromWindow takes a minimised window's restored place.
//
// It is no kinder than Windows. A window handle never made, or used after
// DestroyWindow, stops the test: on Windows the value may by then name another
// window. So does changing a window from a thread other than its own, which on
// Windows waits for that thread, and any call, class, style or show command
// this stand-in does not model.
#include "HostScreen.h"
#include "HostWinApi.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <strings.h>
#include <thread>

namespace {

struct Window {
    DWORD style;
    DWORD exStyle;
    HWND owner;
    RECT rect;   // on the screen; a minimised window's minimised one
    RECT normal; // where restoring puts it, on the screen
    bool visible;
    bool iconic;
    std::thread::id thread;
};

// Where Windows puts a minimised top-level window: off every monitor.
constexpr RECT MinimisedRect{-32000, -32000, -32000 + 160, -32000 + 28};

const screen::Monitor WholeScreen{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}};

struct Screen {
    std::mutex lock;
    std::map<HWND, Window> windows;
    std::vector<screen::Monitor> monitors{WholeScreen};
    int made = 0;
    int failures = 0;
    int monitorInfoFailures = 0;
    std::uintptr_t lastHandle = 0x10000;
};

Screen& TheScreen() {
    static Screen* const state = new Screen;
    return *state;
}

[[noreturn]] void Refuse(const char* call, const char* why) {
    std::fprintf(stderr, "host windows: %s: %s\n", call, why);
    std::abort();
}

Window& Known(Screen& state, HWND handle, const char* call) {
    auto found = state.windows.find(handle);
    if (found == state.windows.end())
        Refuse(call, "a window handle never made or already destroyed: on Windows it may name "
                     "another window by now");
    return found->second;
}

// A window changed from a thread other than the one that made it: on Windows
// the call sends it messages and waits for that thread to handle them.
Window& Changed(Screen& state, HWND handle, const char* call) {
    Window& window = Known(state, handle, call);
    if (window.thread != std::this_thread::get_id())
        Refuse(call, "a window of another thread: on Windows this waits for that thread");
    return window;
}

LONG Overlap(LONG low1, LONG high1, LONG low2, LONG high2) {
    return std::max<LONG>(0, std::min(high1, high2) - std::max(low1, low2));
}

LONG Gap(LONG low1, LONG high1, LONG low2, LONG high2) {
    return std::max<LONG>({0, low2 - high1, low1 - high2});
}

HMONITOR HandleOf(std::size_t index) {
    return reinterpret_cast<HMONITOR>(index + 1);
}

// The monitor holding most of the rectangle; where it lies on none, as the
// flags say.
HMONITOR MonitorFor(const Screen& state, const RECT& rect, DWORD flags) {
    std::int64_t most = 0;
    std::size_t best = 0;
    for (std::size_t i = 0; i < state.monitors.size(); ++i) {
        const RECT& area = state.monitors[i].area;
        const std::int64_t shared =
            std::int64_t{Overlap(rect.left, rect.right, area.left, area.right)} *
            Overlap(rect.top, rect.bottom, area.top, area.bottom);
        if (shared > most) {
            most = shared;
            best = i;
        }
    }
    if (most > 0)
        return HandleOf(best);
    switch (flags) {
    case MONITOR_DEFAULTTONULL:
        return nullptr;
    case MONITOR_DEFAULTTOPRIMARY:
        return HandleOf(0);
    case MONITOR_DEFAULTTONEAREST:
        break;
    default:
        Refuse("MonitorFrom...", "flags not modelled");
    }
    std::int64_t nearest = INT64_MAX;
    for (std::size_t i = 0; i < state.monitors.size(); ++i) {
        const RECT& area = state.monitors[i].area;
        const std::int64_t dx = Gap(rect.left, rect.right, area.left, area.right);
        const std::int64_t dy = Gap(rect.top, rect.bottom, area.top, area.bottom);
        if (dx * dx + dy * dy < nearest) {
            nearest = dx * dx + dy * dy;
            best = i;
        }
    }
    return HandleOf(best);
}

const screen::Monitor& MonitorAt(const Screen& state, HMONITOR monitor) {
    return state.monitors[reinterpret_cast<std::uintptr_t>(monitor) - 1];
}

// How far a window's workspace coordinates are from its screen coordinates
// for a place on the screen.
POINT WorkspaceOffset(const Screen& state, const Window& window, const RECT& place) {
    if (window.exStyle & WS_EX_TOOLWINDOW)
        return POINT{0, 0};
    const screen::Monitor& monitor =
        MonitorAt(state, MonitorFor(state, place, MONITOR_DEFAULTTONEAREST));
    return POINT{monitor.work.left - monitor.area.left, monitor.work.top - monitor.area.top};
}

RECT Moved(RECT rect, LONG dx, LONG dy) {
    return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

void Minimise(Window& window) {
    if (!window.iconic)
        window.normal = window.rect;
    window.iconic = true;
    window.visible = true;
    window.rect = MinimisedRect;
}

void Restore(Window& window) {
    if (window.iconic)
        window.rect = window.normal;
    window.iconic = false;
    window.visible = true;
}

void DestroyWithOwned(Screen& state, HWND handle) {
    for (auto it = state.windows.begin(); it != state.windows.end();) {
        if (it->second.owner == handle) {
            const HWND owned = it->first;
            DestroyWithOwned(state, owned);
            it = state.windows.upper_bound(owned);
        } else {
            ++it;
        }
    }
    state.windows.erase(handle);
}

} // namespace

namespace screen {

void Reset(const std::vector<Monitor>& monitors) {
    Screen& state = TheScreen();
    std::lock_guard guard(state.lock);
    state.windows.clear();
    state.monitors = monitors.empty() ? std::vector<Monitor>{WholeScreen} : monitors;
    state.made = 0;
    state.failures = 0;
    state.monitorInfoFailures = 0;
}

void SetWorkArea(std::size_t monitor, const RECT& work) {
    Screen& state = TheScreen();
    std::lock_guard guard(state.lock);
    state.monitors.at(monitor).work = work;
}

int WindowsMade() {
    Screen& state = TheScreen();
    std::lock_guard guard(state.lock);
    return state.made;
}

void FailWindowCreation(int count) {
    Screen& state = TheScreen();
    std::lock_guard guard(state.lock);
    state.failures = count;
}

void FailMonitorInfo(int count) {
    Screen& state = TheScreen();
    std::lock_guard guard(state.lock);
    state.monitorInfoFailures = count;
}

} // namespace screen

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE, LPVOID) {
    Screen& state = TheScreen();
    std::lock_guard guard(state.lock);
    if (style & WS_CHILD)
        Refuse("CreateWindowExA", "child windows are not modelled");
    if (menu)
        Refuse("CreateWindowExA", "menus are not modelled");
    if (!className || strcasecmp(className, "STATIC") != 0) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (parent && !state.windows.contains(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (state.failures > 0) {
        --state.failures;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const RECT rect{x, y, x + width, y + height};
    const auto handle = reinterpret_cast<HWND>(state.lastHandle += 4);
    state.windows.emplace(handle,
                          Window{style, exStyle, parent, rect, rect, (style & WS_VISIBLE) != 0,
                                 false, std::this_thread::get_id()});
    ++state.made;
    return handle;
}

BOOL DestroyWindow(HWND window) {
    Screen& state = TheScreen();
    std::lock_guard guard(state.lock);
    if (Known(state, window, "DestroyWindow").thread != std::this_thread::get_id()) {
        // As Windows: a thread cannot destroy another thread's window.
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DestroyWithOwned(state, window);
    return TRUE;
}

HWND GetWindow(HWND window, UINT command) {
    Screen& state = TheScreen();
    std::lock_guard guard(state.lock);
    if (command != GW_OWNER)
        Refuse("GetWindow", "only GW_OWNER is modelled");
    return Known(state, window, "GetWindow").owner;
}

BOOL ShowWindow(HWND handle, int command) {
    Screen& state = TheScreen();
    std::lock_guard guard(state.lock);
    Window& window = Changed(state, handle, "ShowWindow");
    const BOOL wasVisible = window.visible ? TRUE : FALSE;
    switch (command) {
    case SW_HIDE:
        window.visible = false;
        break;
    case SW_SHOW:
    case SW_SHOWNOACTIVATE:
        window.visible = true;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        Restore(window);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        Minimise(window);
        break;
    default:
        Refuse("ShowWindow", "show command not modelled");
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND window) {
    Screen& state = TheScreen();
    std::lock_guard guard(state.lock);
    return Known(state, window, "IsWindowVisible").visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
    Screen& state = TheScreen();
    std::lock_guard guard(state.lock);
    return Known(state, window, "IsIconic").iconic ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    Screen& state = TheScreen();
    std::lock_guard guard(state.lock);
    *rect = Known(state, window, "GetWindowRect").rect;
    return TRUE;
}

BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    Screen& state = TheScreen();
    std::lock_guard guard(state.lock);
    Window& window = Changed(state, handle, "SetWindowPos");
    if (flags & ~(SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
        Refuse("SetWindowPos", "flags not modelled");
    if (!(flags & SWP_NOZORDER) || insertAfter)
        Refuse("SetWindowPos", "the Z order is not modelled");
    RECT& rect = window.rect;
    if (!(flags & SWP_NOMOVE))
        rect = Moved(rect, x - rect.left, y - rect.top);
    if (!(flags & SWP_NOSIZE)) {
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
    }
    if (!window.iconic)
        window.normal = rect;
    return TRUE;
}

BOOL GetWindowPlacement(HWND handle, WINDOWPLACEMENT* placement) {
    Screen& state = TheScreen();
    std::lock_guard guard(state.lock);
    const Window& window = Known(state, handle, "GetWindowPlacement");
    if (placement->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RECT normal = window.iconic ? window.normal : window.rect;
    const POINT offset = WorkspaceOffset(state, window, normal);
    placement->flags = 0;
    placement->showCmd = window.iconic ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    placement->rcNormalPosition = Moved(normal, -offset.x, -offset.y);
    return TRUE;
}

BOOL SetWindowPlacement(HWND handle, const WINDOWPLACEMENT* placement) {
    Screen& state = TheScreen();
    std::lock_guard guard(state.lock);
    Window& window = Changed(state, handle, "SetWindowPlacement");
    if (placement->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (placement->flags != 0)
        Refuse("SetWindowPlacement", "flags not modelled");
    const POINT offset = WorkspaceOffset(state, window, placement->rcNormalPosition);
    window.normal = Moved(placement->rcNormalPosition, offset.x, offset.y);
    switch (placement->showCmd) {
    case SW_HIDE:
        window.visible = false;
        if (!window.iconic)
            window.rect = window.normal;
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        Minimise(window);
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        window.rect = window.normal;
        Restore(window);
        break;
    default:
        Refuse("SetWindowPlacement", "show command not modelled");
    }
    return TRUE;
}

HMONITOR MonitorFromWindow(HWND handle, DWORD flags) {
    Screen& state = TheScreen();
    std::lock_guard guard(state.lock);
    const Window& window = Known(state, handle, "MonitorFromWindow");
    return MonitorFor(state, window.iconic ? window.normal : window.rect, flags);
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    Screen& state = TheScreen();
    std::lock_guard guard(state.lock);
    return MonitorFor(state, RECT{point.x, point.y, point.x + 1, point.y + 1}, flags);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
    Screen& state = TheScreen();
    std::lock_guard guard(state.lock);
    return MonitorFor(state, *rect, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
    Screen& state = TheScreen();
    std::lock_guard guard(state.lock);
    const auto index = reinterpret_cast<std::uintptr_t>(monitor);
    if (index == 0 || index > state.monitors.size() || info->cbSize != sizeof(MONITORINFO))
        return FALSE;
    if (state.monitorInfoFailures > 0) {
        --state.monitorInfoFailures;
        return FALSE;
    }
    const screen::Monitor& found = MonitorAt(state, monitor);
    info->rcMonitor = found.area;
    info->rcWork = found.work;
    info->dwFlags = index == 1 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}
