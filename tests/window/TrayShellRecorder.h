// Stands in for the shell while it lives: records each notification-area
// call the tray icon makes, with the side of the icon it hands over as it was
// at the call (the component may replace that icon later).
#pragma once

#include "TrayIcon.h"

#include <vector>

struct TTrayShellCall {
    DWORD message;
    SIZE icon; // of the icon handed over; 0 x 0 for none
};

class TTrayShellRecorder {
public:
    TTrayShellRecorder() : saved_(TrayShellNotifyIcon) {
        Calls().clear();
        TrayShellNotifyIcon = &Record;
    }
    TTrayShellRecorder(const TTrayShellRecorder&) = delete;
    TTrayShellRecorder& operator=(const TTrayShellRecorder&) = delete;
    ~TTrayShellRecorder() { TrayShellNotifyIcon = saved_; }

    static std::vector<TTrayShellCall>& Calls() {
        static std::vector<TTrayShellCall> calls;
        return calls;
    }

    // The width and height of an icon's picture.
    static SIZE IconSize(HICON icon) {
        ICONINFO info{};
        if (!icon || !GetIconInfo(icon, &info))
            return {0, 0};
        BITMAP bitmap{};
        GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        return {bitmap.bmWidth, bitmap.bmHeight};
    }

private:
    static BOOL WINAPI Record(DWORD message, PNOTIFYICONDATAA data) {
        Calls().push_back({message, IconSize(data->hIcon)});
        return TRUE;
    }

    decltype(TrayShellNotifyIcon) saved_;
};
