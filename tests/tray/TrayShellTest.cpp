// The notification-area icon with the system's own shell: the icon is there
// while the component is active and gone after.
#include "TrayIcon.h"

#include "Application.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Asks the shell itself whether it has the icon: only an icon it has can
// be modified.
bool ShellHasIcon(HWND window) {
    NOTIFYICONDATAA data{};
    data.cbSize = TrayIconDataSize;
    data.hWnd = window;
    data.uID = 0;
    return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

TEST(TrayShell, TheShellHasTheIconExactlyWhileItIsActive) {
    TApplication app("Ostrelle");
    std::optional<TTrayIcon> tray(std::in_place);
    TIcon picture;
    ASSERT_TRUE(picture.LoadFromResource(GetModuleHandleA(nullptr), IDI_OSTRELLE, 16));
    tray->SetIcon(picture);
    const HWND window = tray->WindowHandle();
    EXPECT_FALSE(ShellHasIcon(window));

    tray->SetActive(true);
    app.ProcessMessages();
    EXPECT_TRUE(ShellHasIcon(window));

    tray->SetActive(false);
    EXPECT_FALSE(ShellHasIcon(window));

    tray->SetActive(true);
    EXPECT_TRUE(ShellHasIcon(window));
    tray.reset();
    EXPECT_FALSE(ShellHasIcon(window));
}

} // namespace
