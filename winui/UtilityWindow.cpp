#include "UtilityWindow.h"

TUtilityWindow::TUtilityWindow(THandler handler) : handler_(std::move(handler)) {
    // A tool window, so that even if something showed it, it would get no
    // taskbar button.
    CreateHandle(WS_EX_TOOLWINDOW, "", WS_POPUP, RECT{0, 0, 0, 0}, nullptr);
}

LRESULT TUtilityWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return handler_(Handle(), message, wParam, lParam);
}
