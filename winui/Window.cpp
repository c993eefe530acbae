#include "Window.h"

#include <exception>
#include <stdexcept>
#include <unordered_map>

namespace {

constexpr char WindowClassName[] = "OstrelleWindow";

std::unordered_map<HWND, TWindow*>& WindowMap() {
    static std::unordered_map<HWND, TWindow*> map;
    return map;
}

void RegisterWindowClass(WNDPROC procedure) {
    static const bool registered = [procedure] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = procedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        // A form's face colour; the other windows of the class are never seen.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = WindowClassName;
        return RegisterClassExA(&wc) != 0;
    }();
    if (!registered)
        throw std::runtime_error("Unable to register the window class");
}

} // namespace

TWindow::~TWindow() {
    // Out of the map first: the messages of the window's destruction then go to
    // the default procedure instead of an object that is half gone.
    if (HWND window = Handle())
        WindowMap().erase(window);
}

TWindow* TWindow::FromHandle(HWND window) noexcept {
    auto& map = WindowMap();
    auto found = map.find(window);
    return found == map.end() ? nullptr : found->second;
}

void TWindow::CreateHandle(DWORD exStyle, const char* caption, DWORD style, RECT bounds,
                           HWND parent, HMENU idOrMenu) {
    RegisterWindowClass(&TWindow::Dispatch);
    HWND window = CreateWindowExA(exStyle, WindowClassName, caption, style, bounds.left, bounds.top,
                                  bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                                  idOrMenu, GetModuleHandleA(nullptr), this);
    if (!window)
        throw std::runtime_error("Unable to create a window");
}

void TWindow::AttachHandle(HWND window) {
    if (!window)
        throw std::runtime_error("Unable to create a window");
    handle_.reset(window);
    WindowMap().emplace(window, this);
}

void TWindow::ForgetHandle() noexcept {
    if (HWND window = handle_.release())
        WindowMap().erase(window);
}

void TWindow::ReportHandlerError() noexcept {
    if (!errorReport_)
        std::terminate();
    errorReport_();
}

LRESULT TWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(Handle(), message, wParam, lParam);
}

LRESULT CALLBACK TWindow::Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* object = static_cast<TWindow*>(create->lpCreateParams);
        object->handle_.reset(window);
        WindowMap().emplace(window, object);
    }
    TWindow* object = FromHandle(window);
    if (!object)
        return DefWindowProcA(window, message, wParam, lParam);

    LRESULT result = 0;
    try {
        result = object->WndProc(message, wParam, lParam);
    } catch (...) {
        ReportHandlerError();
    }
    if (message == WM_NCDESTROY)
        object->ForgetHandle();
    return result;
}
