#include "TrayIcon.h"

#include "Application.h"
#include "SystemFunction.h"

#include <cstddef>
#include <cstring>

BOOL(WINAPI* TrayShellNotifyIcon)(DWORD message, PNOTIFYICONDATAA data) = &Shell_NotifyIconA;

// The notification-area record in its first version, which every shell
// reads: the component hands the shell this many bytes of it, whose layout
// these checks hold each build to before its tests run it.
#ifdef _WIN64
static_assert(offsetof(NOTIFYICONDATAA, hIcon) == 32);
static_assert(TrayIconDataSize == 104);
#else
static_assert(offsetof(NOTIFYICONDATAA, hWnd) == 4);
static_assert(offsetof(NOTIFYICONDATAA, uID) == 8);
static_assert(offsetof(NOTIFYICONDATAA, uFlags) == 12);
static_assert(offsetof(NOTIFYICONDATAA, uCallbackMessage) == 16);
static_assert(offsetof(NOTIFYICONDATAA, hIcon) == 20);
static_assert(offsetof(NOTIFYICONDATAA, szTip) == 24);
static_assert(TrayIconDataSize == 88);
#endif

namespace {

// Broadcast by the shell when it has started again, with an empty
// notification area.
UINT TaskbarCreatedMessage() {
    static const UINT message = RegisterWindowMessageA("TaskbarCreated");
    return message;
}

// Lets a message from processes of lower rights through to the window. The
// call for one window came with Windows 7; Vista has only the call for the
// whole process.
void AcceptFromAnyProcess(HWND window, UINT message) {
    using ForWindowFunction = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    constexpr DWORD Allow = 1; // MSGFLT_ALLOW
    static const auto changeWindowMessageFilterEx =
        FindSystemFunction<ForWindowFunction>("user32.dll", "ChangeWindowMessageFilterEx");
    if (changeWindowMessageFilterEx)
        changeWindowMessageFilterEx(window, message, Allow, nullptr);
    else
        ChangeWindowMessageFilter(message, MSGFLT_ADD);
}

} // namespace

TTrayIcon::TTrayIcon()
    : window_([this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
          return TrayWndProc(window, message, wParam, lParam);
      }) {
    // A program running with raised rights would otherwise never hear the
    // shell, which runs with ordinary ones.
    AcceptFromAnyProcess(window_.Handle(), TaskbarCreatedMessage());
}

TTrayIcon::~TTrayIcon() {
    if (active_)
        DeleteIcon();
}

void TTrayIcon::SetActive(bool value) {
    if (value == active_)
        return;
    active_ = value;
    if (value) {
        TryToAdd();
    } else {
        StopAddRetries();
        DeleteIcon();
    }
}

void TTrayIcon::SetIcon(const TIcon& value) {
    if (&value == &icon_)
        return;
    icon_.Assign(value);
    ModifyIcon();
}

void TTrayIcon::SetToolTip(std::string value) {
    if (value.size() > MaxToolTipLength)
        value.resize(MaxToolTipLength);
    toolTip_ = std::move(value);
    ModifyIcon();
}

void TTrayIcon::SetHint(std::string value) {
    if (value == hint_)
        return;
    if (value.size() > MaxHintLength)
        value.resize(MaxHintLength);
    hint_ = std::move(value);
    ModifyIcon();
}

void TTrayIcon::FillIconData() {
    iconData_ = NOTIFYICONDATAA{};
    iconData_.cbSize = TrayIconDataSize;
    iconData_.hWnd = window_.Handle();
    iconData_.uID = 0;
    iconData_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    iconData_.uCallbackMessage = TrayCallbackMessage;
    iconData_.hIcon = icon_.Handle();
    std::memcpy(iconData_.szTip, hint_.data(), hint_.size());
}

bool TTrayIcon::AddIcon() {
    FillIconData();
    const bool added = TrayShellNotifyIcon(NIM_ADD, &iconData_) != FALSE;
    if (added && toolTip_.empty())
        PostMessageA(window_.Handle(), TipRefreshMessage, 0, 0);
    return added;
}

// An add that the shell answers with a failure may still have added the icon
// (its error code cannot be relied on when the call timed out): a change
// that the shell takes says the icon is there. Otherwise the add is tried
// again a little later.
void TTrayIcon::TryToAdd() {
    if (AddIcon() || ModifyIcon()) {
        StopAddRetries();
        return;
    }
    // Already trying again: the tries go on as counted.
    if (addRetriesLeft_ == 0 &&
        SetTimer(window_.Handle(), AddRetryTimerId, AddRetryInterval, nullptr) != 0)
        addRetriesLeft_ = AddRetries;
}

// One more try, while the icon is wanted; the last one stops the timer
// whatever it finds.
void TTrayIcon::AddRetryTick() {
    const bool added = active_ && addRetriesLeft_ > 0 && (AddIcon() || ModifyIcon());
    if (added || !active_ || --addRetriesLeft_ <= 0)
        StopAddRetries();
}

void TTrayIcon::StopAddRetries() {
    addRetriesLeft_ = 0;
    KillTimer(window_.Handle(), AddRetryTimerId);
}

bool TTrayIcon::ModifyIcon() {
    FillIconData();
    if (!active_)
        return true;
    return TrayShellNotifyIcon(NIM_MODIFY, &iconData_) != FALSE;
}

bool TTrayIcon::DeleteIcon() {
    return TrayShellNotifyIcon(NIM_DELETE, &iconData_) != FALSE;
}

LRESULT TTrayIcon::TrayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TipRefreshMessage) {
        SetToolTip(toolTip_);
        return 0;
    }
    if (message == TrayCallbackMessage) {
        switch (LOWORD(lParam)) {
        case WM_LBUTTONUP:
            if (OnClick)
                OnClick(this);
            break;
        case WM_LBUTTONDBLCLK:
            if (OnDblClick)
                OnDblClick(this);
            break;
        case WM_RBUTTONUP:
            RightClick();
            break;
        }
        return 0;
    }
    if (message == WM_TIMER && wParam == AddRetryTimerId) {
        AddRetryTick();
        return 0;
    }
    // The shell has restarted and lost the icon.
    if (message == TaskbarCreatedMessage() && active_) {
        TryToAdd();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void TTrayIcon::RightClick() {
    POINT cursor{};
    GetCursorPos(&cursor);
    if (PopupMenu) {
        // The menu closes on a click elsewhere only if its owner, the
        // application window, is the foreground window.
        TApplication& application = Application();
        SetForegroundWindow(application.Handle());
        application.ProcessMessages();
        PopupMenu->Popup(cursor.x, cursor.y);
    }
    if (OnRightClick)
        OnRightClick(this, mbRight, TShiftState{}, cursor.x, cursor.y);
}
