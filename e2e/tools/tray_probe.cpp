// Shows tray icons and prints every mouse message they deliver, so the rig's
// tray clicking can be checked without the program under test:
//   tray_probe [icons] [seconds]
// puts `icons` icons (default 1, ids 1..n) into the notification area, prints
// "ready" once they are there, then one line per mouse message, e.g.
// "icon 1 WM_LBUTTONUP", and ends after `seconds` (default 30).
#include "WinApi.h"
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr UINT TrayMessage = WM_APP + 1;
constexpr UINT_PTR QuitTimer = 1;

const char* MouseName(LPARAM message) {
    switch (message) {
    case WM_LBUTTONDOWN:
        return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP:
        return "WM_LBUTTONUP";
    case WM_LBUTTONDBLCLK:
        return "WM_LBUTTONDBLCLK";
    case WM_RBUTTONDOWN:
        return "WM_RBUTTONDOWN";
    case WM_RBUTTONUP:
        return "WM_RBUTTONUP";
    default:
        return nullptr; // mouse moves and the rest are not of interest
    }
}

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TrayMessage) {
        if (const char* name = MouseName(lParam)) {
            std::printf("icon %u %s\n", static_cast<unsigned>(wParam), name);
            std::fflush(stdout);
        }
        return 0;
    }
    if (message == WM_TIMER && wParam == QuitTimer) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

int main(int argc, char** argv) {
    const int icons = argc > 1 ? std::atoi(argv[1]) : 1;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ProbeProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "TrayProbe";
    RegisterClassA(&windowClass);
    // A real top-level window that is never shown, as a tray owner should be.
    HWND window = CreateWindowExA(0, "TrayProbe", "tray probe", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
        std::printf("no window\n");
        return 1;
    }

    for (int id = 1; id <= icons; ++id) {
        NOTIFYICONDATAA data{};
        data.cbSize = sizeof data;
        data.hWnd = window;
        data.uID = static_cast<UINT>(id);
        data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
        data.uCallbackMessage = TrayMessage;
        data.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
        std::snprintf(data.szTip, sizeof data.szTip, "probe %d", id);
        if (!Shell_NotifyIconA(NIM_ADD, &data)) {
            std::printf("icon %d not added\n", id);
            return 1;
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);

    SetTimer(window, QuitTimer, static_cast<UINT>(seconds) * 1000, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        DispatchMessageA(&message);
    }

    for (int id = 1; id <= icons; ++id) {
        NOTIFYICONDATAA data{};
        data.cbSize = sizeof data;
        data.hWnd = window;
        data.uID = static_cast<UINT>(id);
        Shell_NotifyIconA(NIM_DELETE, &data);
    }
    DestroyWindow(window);
    return 0;
}
