// Watches this thread for message boxes: records each one's caption and
// text, and closes it as soon as it is shown.
#pragma once

#include "WinApi.h"

#include <functional>
#include <string>
#include <vector>

class TMessageBoxWatch {
public:
    struct TSeen {
        std::string caption;
        std::string text;
        std::wstring wideText; // the text as the box has it, whatever the code page
    };

    TMessageBoxWatch() {
        watch_ = this;
        hook_ = SetWindowsHookExA(WH_CBT, &TMessageBoxWatch::Hook, nullptr, GetCurrentThreadId());
    }
    TMessageBoxWatch(const TMessageBoxWatch&) = delete;
    TMessageBoxWatch& operator=(const TMessageBoxWatch&) = delete;
    ~TMessageBoxWatch() {
        UnhookWindowsHookEx(hook_);
        watch_ = nullptr;
    }

    bool Hooked() const { return hook_ != nullptr; }
    std::vector<TSeen> Seen;
    // Runs once each box has been read, as it closes.
    std::function<void()> AfterEach;

private:
    // Activation can come before the box has its texts, so they are read a
    // moment later, from the box's own message loop.
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_ACTIVATE && watch_) {
            HWND window = reinterpret_cast<HWND>(wParam);
            char className[64] = {};
            GetClassNameA(window, className, sizeof className);
            if (std::string(className) == "#32770")
                SetTimer(window, 1, 10, &TMessageBoxWatch::ReadAndClose);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static void CALLBACK ReadAndClose(HWND window, UINT, UINT_PTR id, DWORD) {
        KillTimer(window, id);
        char caption[256] = {};
        char text[256] = {};
        wchar_t wideText[256] = {};
        GetWindowTextA(window, caption, sizeof caption);
        // The message text is the static control with identifier 0xFFFF.
        GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
        GetDlgItemTextW(window, 0xFFFF, wideText, 256);
        if (watch_) {
            watch_->Seen.push_back({caption, text, wideText});
            if (watch_->AfterEach)
                watch_->AfterEach();
        }
        PostMessageA(window, WM_COMMAND, IDOK, 0);
    }

    static inline TMessageBoxWatch* watch_ = nullptr;
    HHOOK hook_ = nullptr;
};
