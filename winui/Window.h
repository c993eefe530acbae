// TWindow: everything of the windowing layer that has a window handle.
//
// The layer has one window procedure and one map from window handles to
// objects. Windows of the layer's own class (the application window, forms,
// hidden utility windows) send every message through Dispatch to the object's
// WndProc. Controls are windows of the system's classes and keep the system's
// procedures; they are in the map so that their parent can hand each
// notification to the control's object.
//
// Dispatch is also where an exception thrown by an event handler stops: it
// must not unwind through the system's frames, so it is handed to the error
// report that the application object installs (which shows it to the user)
// and the message loop goes on. The layer's base thus knows nothing of the
// application object built on it.
#pragma once

#include "Handles.h"
#include "WinApi.h"

class TWindow {
public:
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;
    virtual ~TWindow();

    HWND Handle() const noexcept { return handle_.get(); }

    // The object behind a window handle, or null for windows the layer does not own.
    static TWindow* FromHandle(HWND window) noexcept;

    // Reports the exception being handled; called inside a catch block.
    using TErrorReport = void (*)() noexcept;
    // Installs the report for exceptions that handlers let escape; null
    // removes it.
    static void SetErrorReport(TErrorReport report) noexcept { errorReport_ = report; }

protected:
    TWindow() = default;

    // Creates a window of the layer's own class. Its messages reach WndProc from
    // WM_NCCREATE on, so Handle() is already set while it is being created.
    void CreateHandle(DWORD exStyle, const char* caption, DWORD style, RECT bounds, HWND parent,
                      HMENU idOrMenu = nullptr);

    // Takes over a window of a system class (a control).
    void AttachHandle(HWND window);

    // The window has been destroyed from outside (its parent went first):
    // forget the handle instead of destroying it again.
    void ForgetHandle() noexcept;

    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Hands the exception being handled to the installed report. With none
    // installed nobody could be told of it, and the program ends
    // (std::terminate) rather than let it vanish. For use inside a catch block.
    static void ReportHandlerError() noexcept;

private:
    static LRESULT CALLBACK Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    static inline TErrorReport errorReport_ = nullptr;

    UniqueWindow handle_;
};
