// Where the window is and whether it is seen: out of sight after the start,
// brought back by the tray icon, hidden by its close box, and ended only by
// "&Save and Exit" or the tray menu's "E&xit".
#include "WindowFixture.h"

#include "mWavInOut.h"

namespace {

TEST_F(WindowTest, TheFirstShowRetreatsToTheTrayAndStartsThePump) {
    WriteSettings(std::nullopt);
    Create();
    EXPECT_EQ(form->Left(), Scaled(511) - OffscreenShift);
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form->TrayIcon1.Active());

    Start();
    EXPECT_FALSE(FirstShow);
    // Shown, as the main window always is, but off screen; no taskbar button.
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->Left(), Scaled(511) - OffscreenShift);
    EXPECT_FALSE(IsWindowVisible(app->Handle()));
    EXPECT_TRUE(form->TrayIcon1.Active());
    EXPECT_TRUE(form->Timer1.Enabled());
    EXPECT_EQ(form->Edit1.ItemIndex(), -1);
    EXPECT_EQ(form->Edit2.ItemIndex(), 0);
    EXPECT_FALSE(QuitRequested());
}

TEST_F(WindowTest, TheFirstTrayClickBringsTheWindowToItsDesignedPlace) {
    WriteSettings(std::nullopt);
    CreateAndStart();
    ClickTray();
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->Left(), Scaled(511));
    EXPECT_EQ(form->Top(), Scaled(393));
    EXPECT_EQ(GetForegroundWindow(), form->Handle());
}

struct TClickCase {
    int left;     // where the window's left edge is before the click
    int expected; // and after it
};

// Only a negative left edge moves, by the whole shift, however far off it is.
const TClickCase ClickCases[] = {
    {-OffscreenShift + 511, 511},
    {-1, OffscreenShift - 1},
    {-OffscreenShift, 0},
    {-20000, -10000},
    {0, 0},
    {100, 100},
};

TEST_F(WindowTest, ATrayClickMovesANegativeLeftEdgeTheShiftToTheRight) {
    WriteSettings(std::nullopt);
    CreateAndStart();
    for (const TClickCase& c : ClickCases) {
        SCOPED_TRACE(c.left);
        form->SetLeft(c.left);
        form->Hide();
        ClickTray();
        EXPECT_TRUE(form->Visible());
        EXPECT_EQ(form->Left(), c.expected);
        EXPECT_EQ(form->Top(), Scaled(393));
    }
}

TEST_F(WindowTest, TheCloseBoxOnlyHidesTheWindow) {
    const std::string settings = "Format=2\r\n";
    WriteSettings(settings);
    CreateAndStart();
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
    } closes[] = {{"WM_CLOSE", WM_CLOSE, 0}, {"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE}};
    for (const auto& c : closes) {
        SCOPED_TRACE(c.name);
        ClickTray();
        ASSERT_TRUE(form->Visible());
        PostMessageA(form->Handle(), c.message, c.wParam, 0);
        app->ProcessMessages();
        EXPECT_FALSE(form->Visible());
        EXPECT_FALSE(ExitRequested);
        EXPECT_FALSE(QuitRequested());
        EXPECT_TRUE(form->Timer1.Enabled());
        EXPECT_TRUE(form->TrayIcon1.Active());
    }
    EXPECT_EQ(Settings(), settings);
}

TEST_F(WindowTest, ExitFromTheTrayMenuEndsTheProgramAndSavesNothing) {
    const std::string settings = "Format=1\r\n";
    WriteSettings(settings);
    CreateAndStart();
    ClickTray();
    form->Edit2.SetItemIndex(3);

    ASSERT_EQ(form->PopupMenu1.Count(), 1u);
    EXPECT_EQ(form->PopupMenu1.Item(0).Caption(), "E&xit");
    EXPECT_EQ(form->TrayIcon1.PopupMenu, &form->PopupMenu1);
    form->PopupMenu1.Item(0).Click();

    EXPECT_TRUE(ExitRequested);
    EXPECT_TRUE(QuitRequested());
    EXPECT_FALSE(form->Timer1.Enabled());
    EXPECT_EQ(WaveIn.State.load(), stClosed);
    EXPECT_EQ(Settings(), settings);
}

} // namespace
