// TUtilityWindow: a hidden window on which a component receives messages
// (the framework's AllocateHWnd and DeallocateHWnd, as an owner).
//
// It is a real top-level window that is never shown, not a message-only
// window: the shell's broadcasts, such as "TaskbarCreated", reach top-level
// windows only.
#pragma once

#include "Window.h"

#include <functional>

class TUtilityWindow : public TWindow {
public:
    // Gets every message of the window, from its creation on; what it does not
    // handle it passes to DefWindowProcA.
    using THandler =
        std::function<LRESULT(HWND window, UINT message, WPARAM wParam, LPARAM lParam)>;

    explicit TUtilityWindow(THandler handler);

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    THandler handler_;
};
