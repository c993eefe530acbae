// The tray icon the window hands to the shell keeps the small-icon size of
// the system's density, at which the notification area draws it, when the
// settings window moves to a monitor of another density. (That the size
// comes from the system's density and not the window's, where the two differ
// when the icon is loaded, is WindowHighDpiTest's.)
#include "WindowFixture.h"

#include "TrayShellRecorder.h"

namespace {

TEST_F(WindowTest, TheTrayIconKeepsTheSystemsSmallIconSizeWhenTheWindowMovesToADenserMonitor) {
    WriteSettings(std::nullopt);
    TTrayShellRecorder shell;
    CreateAndStart();
    ASSERT_EQ(Scaled(96), 96) << "run at 96 pixels per inch";
    ASSERT_EQ(GetSystemMetrics(SM_CXSMICON), 16);

    const auto& calls = TTrayShellRecorder::Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(calls.front().icon.cx, 16);
    EXPECT_EQ(calls.front().icon.cy, 16);

    // The window moves to a monitor of 144 pixels per inch (150 %) while the
    // taskbar stays on one of the system's density: the icon keeps its size.
    RECT suggested{100, 100, 900, 400};
    SendMessageA(form->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
    ASSERT_EQ(form->Dpi(), 144);
    for (const TTrayShellCall& call : calls) {
        EXPECT_EQ(call.icon.cx, 16);
        EXPECT_EQ(call.icon.cy, 16);
    }
    EXPECT_EQ(TTrayShellRecorder::IconSize(form->TrayIcon1.Icon().Handle()).cx, 16);
}

} // namespace
