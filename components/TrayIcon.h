// TTrayIcon: one icon in the taskbar's notification area. The shell's mouse
// messages for it arrive on a hidden window of the component's own and become
// events: click, double-click, and right-click with an optional pop-up menu
// at the cursor.
#pragma once

#include "Icon.h"
#include "Menu.h"
#include "MouseEvent.h"
#include "NotifyEvent.h"
#include "UtilityWindow.h"
#include "WinApi.h"

#include <shellapi.h>

#include <cstddef>
#include <string>

// The shell's notification-area call. It goes through this pointer so that
// tests can watch what the component asks of the shell.
extern BOOL(WINAPI* TrayShellNotifyIcon)(DWORD message, PNOTIFYICONDATAA data);

// The shell's mouse messages for the icon.
inline constexpr UINT TrayCallbackMessage = WM_USER + 1;
// Posted by the component to itself after adding the icon without a tool tip.
inline constexpr UINT TipRefreshMessage = WM_USER + 2;

// An add the shell refuses is tried again, on a timer of the hidden window,
// while the icon is wanted: at sign-in the shell may be too busy starting
// programs to answer its call in the few seconds the call waits, and since
// the taskbar already exists no "TaskbarCreated" follows to say when to.
// Twenty tries a second apart, each of which may itself wait those seconds,
// cover a slow sign-in and still end.
inline constexpr UINT_PTR AddRetryTimerId = 1;
inline constexpr UINT AddRetryInterval = 1000; // milliseconds
inline constexpr int AddRetries = 20;

// The shell record as its first version was: up to the end of a tip field of
// 64 characters (88 bytes on 32-bit Windows). Every later shell reads it.
inline constexpr DWORD TrayIconDataSize = offsetof(NOTIFYICONDATAA, szTip) + 64;

inline constexpr std::size_t MaxToolTipLength = 62;
// The first version's tip field holds 64 characters with its NUL.
inline constexpr std::size_t MaxHintLength = 60;

class TTrayIcon {
public:
    TTrayIcon();
    TTrayIcon(const TTrayIcon&) = delete;
    TTrayIcon& operator=(const TTrayIcon&) = delete;
    ~TTrayIcon();

    // Whether the icon is wanted in the notification area: true adds it, false removes it.
    bool Active() const noexcept { return active_; }
    void SetActive(bool value);

    // Kept for the form designer; no effect in a running program.
    bool ShowDesigning() const noexcept { return showDesigning_; }
    void SetShowDesigning(bool value) noexcept { showDesigning_ = value; }

    // The picture; the component keeps its own copy.
    const TIcon& Icon() const noexcept { return icon_; }
    void SetIcon(const TIcon& value);

    // Kept, and re-applied after the icon is added; the shell's tip text is Hint.
    const std::string& ToolTip() const noexcept { return toolTip_; }
    void SetToolTip(std::string value);

    // The tip text the shell shows, at most MaxHintLength characters.
    const std::string& Hint() const noexcept { return hint_; }
    void SetHint(std::string value);

    // Left button released over the icon.
    TNotifyEvent OnClick;
    // Left button double-clicked.
    TNotifyEvent OnDblClick;
    // Right button released; after the pop-up menu, if any, has closed.
    TMouseEvent OnRightClick;
    // Shown at the cursor on a right click. Not owned: it must outlive every
    // right click on the icon.
    TPopupMenu* PopupMenu = nullptr;

    // The hidden window the shell sends the icon's messages to.
    HWND WindowHandle() const noexcept { return window_.Handle(); }

private:
    void FillIconData();
    bool AddIcon();
    void TryToAdd();
    void AddRetryTick();
    void StopAddRetries();
    bool ModifyIcon();
    bool DeleteIcon();
    LRESULT TrayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void RightClick();

    NOTIFYICONDATAA iconData_{};
    TIcon icon_;
    std::string toolTip_;
    std::string hint_;
    TUtilityWindow window_;
    bool active_ = false;
    bool showDesigning_ = false;
    int addRetriesLeft_ = 0;
};
