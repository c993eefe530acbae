#include "Dpi.h"

#include "Handles.h"
#include "SystemFunction.h"

namespace {

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);
using GetDpiForSystemFunction = UINT(WINAPI*)();
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

// The screen's density as a device context tells it: the system's for a
// program that knows of densities at all.
int ScreenDpi() {
    ScreenDC screen;
    const int dpi = GetDeviceCaps(screen.get(), LOGPIXELSY);
    return dpi > 0 ? dpi : DesignDpi;
}

} // namespace

int WindowDpi(HWND window) {
    // Looked up at run time: Windows before 10 1607 do not have it.
    static const auto getDpiForWindow =
        FindSystemFunction<GetDpiForWindowFunction>("user32.dll", "GetDpiForWindow");
    if (getDpiForWindow) {
        if (UINT dpi = getDpiForWindow(window))
            return static_cast<int>(dpi);
    }
    return ScreenDpi();
}

int SystemDpi() {
    static const auto getDpiForSystem =
        FindSystemFunction<GetDpiForSystemFunction>("user32.dll", "GetDpiForSystem");
    if (getDpiForSystem) {
        if (UINT dpi = getDpiForSystem())
            return static_cast<int>(dpi);
    }
    return ScreenDpi();
}

int SystemMetricForDpi(int index, int dpi) {
    static const auto getSystemMetricsForDpi =
        FindSystemFunction<GetSystemMetricsForDpiFunction>("user32.dll", "GetSystemMetricsForDpi");
    if (getSystemMetricsForDpi) {
        if (const int size = getSystemMetricsForDpi(index, static_cast<UINT>(dpi)); size > 0)
            return size;
    }
    return GetSystemMetrics(index);
}

int SmallIconSize(int dpi) {
    return SystemMetricForDpi(SM_CXSMICON, dpi);
}

bool AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi) {
    static const auto adjustForDpi = FindSystemFunction<AdjustWindowRectExForDpiFunction>(
        "user32.dll", "AdjustWindowRectExForDpi");
    return adjustForDpi &&
           adjustForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi)) != FALSE;
}
