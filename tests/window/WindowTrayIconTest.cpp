// The tray icon the window hands to the shell has the system's small-icon
// size for the window's density, and is loaded again when the density
// changes, so the shell never has to stretch it.
#include "WindowFixture.h"

#include "TrayShellRecorder.h"

namespace {

TEST_F(WindowTest, TheTrayIconHasTheSmallIconSizeAndFollowsTheDensity) {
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

    // Moved to a monitor of 144 pixels per inch (150 %): the shell is given
    // the picture of that density's small-icon size, 24 x 24.
    const std::size_t before = calls.size();
    RECT suggested{100, 100, 900, 400};
    SendMessageA(form->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
    ASSERT_EQ(form->Dpi(), 144);
    ASSERT_GT(calls.size(), before) << "the shell was not given a new icon";
    EXPECT_EQ(calls.back().message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(calls.back().icon.cx, 24);
    EXPECT_EQ(calls.back().icon.cy, 24);
    EXPECT_EQ(TTrayShellRecorder::IconSize(form->TrayIcon1.Icon().Handle()).cx, 24);
}

} // namespace
