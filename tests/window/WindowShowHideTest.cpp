// Where the window is and whether it is seen: out of sight after the start,
// brought back by the tray icon, hidden by its close box, and ended only by
// "&Save and Exit" or the tray menu's "E&xit".
#include "WindowFixture.h"

#include "MessageBoxWatch.h"
#include "mWavInOut.h"

namespace {

TEST_F(WindowTest, TheFirstShowRetreatsToTheTrayAndWithNoDeviceLeavesThePumpOff) {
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
    // Nothing to relay, nothing to pump: no timer wakes the program.
    EXPECT_FALSE(form->Timer1.Enabled());
    EXPECT_EQ(form->Edit1.ItemIndex(), -1);
    EXPECT_EQ(form->Edit2.ItemIndex(), 0);
    EXPECT_FALSE(QuitRequested());
}

// Ends the message loop if nothing else has: a bound for a run that goes wrong.
void CALLBACK EndTheLoop(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    PostQuitMessage(0);
}

// The pump is enabled once capture is open: a timer that cannot be created
// ends the start there, with both devices closed again, and is reported.
TEST_F(WindowTest, APumpTimerThatCannotBeCreatedIsReportedAndLeavesNoDeviceOpen) {
    // A device that is listed and opens, so that the start reaches the pump.
    WriteSettings("OutDevice=Speakers\r\nFormat=2\r\n");
    Create();
    ASSERT_GE(DeviceItem("Speakers"), 0);
    // The system refuses a multimedia timer with a period of 0 ms.
    form->Timer1.SetInterval(0);

    TMessageBoxWatch watch;
    ASSERT_TRUE(watch.Hooked());
    // The box comes while the window is first shown, before the message loop
    // runs; a quit request already waiting would close it unread.
    watch.AfterEach = [] { PostQuitMessage(0); };
    const UINT_PTR bound = SetTimer(nullptr, 0, 20000, &EndTheLoop);
    app->Run();
    KillTimer(nullptr, bound);
    app->ProcessMessages();

    ASSERT_EQ(watch.Seen.size(), 1u) << "no box reported the timer";
    EXPECT_EQ(watch.Seen[0].caption, "Ostrelle");
    EXPECT_EQ(watch.Seen[0].text, "Unable to create a timer");
    EXPECT_FALSE(FirstShow);
    EXPECT_FALSE(IsWindowVisible(app->Handle())); // no taskbar button
    EXPECT_TRUE(form->TrayIcon1.Active());
    EXPECT_FALSE(form->Timer1.Enabled());
    // The lists show what was saved; the devices were opened and are closed.
    EXPECT_EQ(form->Edit1.ItemIndex(), DeviceItem("Speakers"));
    EXPECT_EQ(form->Edit2.ItemIndex(), 2);
    EXPECT_EQ(WaveOutState.load(), stClosed);
    EXPECT_EQ(WaveIn.State.load(), stClosed);

    // The program stays in the tray; showing the window starts nothing.
    form->Hide();
    ClickTray();
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(watch.Seen.size(), 1u);
    EXPECT_FALSE(form->Timer1.Enabled());
    EXPECT_EQ(WaveOutState.load(), stClosed);
    EXPECT_EQ(WaveIn.State.load(), stClosed);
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

// Wine makes a window that SW_SHOW brings out of hiding the foreground
// window by itself, so the click above would pass there without the form
// asking for the foreground. A window already shown Wine's SW_SHOW leaves
// where it is (the documentation says SW_SHOW activates the window; under
// Wine it does so only for a hidden one): behind another window, only the
// form's own request brings it in front.
TEST_F(WindowTest, ATrayClickBringsTheShownWindowInFrontOfAnother) {
    WriteSettings(std::nullopt);
    CreateAndStart();
    ClickTray();
    ASSERT_TRUE(form->Visible());
    const HWND other =
        CreateWindowExA(0, "STATIC", "another window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                        200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    SettleDisplay();
    ASSERT_EQ(GetForegroundWindow(), other) << "the other window did not come to the front";
    ASSERT_TRUE(form->Visible());

    ClickTray();
    SettleDisplay();
    EXPECT_EQ(GetForegroundWindow(), form->Handle());
    DestroyWindow(other);
}

struct TClickCase {
    const char* name;
    int left;     // where the window's left edge is before the click, in pixels
    int expected; // and after it; AtRightEdge: its right edge at the screen's
};

constexpr int AtRightEdge = 1 << 30;

const TClickCase ClickCases[] = {
    {"from where FormCreate put it", -OffscreenShift + 511, 511},
    // Still on the monitor: not sent away, only brought just inside.
    {"dragged a little past the left edge", -20, 0},
    {"one pixel past the left edge", -1, 0},
    {"off every monitor by the whole shift", -OffscreenShift, 0},
    // Moved by the shift and still off: the nearest monitor takes it.
    {"off every monitor by twice the shift", -2 * OffscreenShift, 0},
    {"at the left edge", 0, 0},
    {"on the screen", 100, 100},
    {"past the right edge", 1000, AtRightEdge},
};

// The main monitor's work area: all of the rig's screen, which has no taskbar.
RECT WorkArea() {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcWork;
}

TEST_F(WindowTest, ATrayClickBringsTheWindowBackOnlyFromOffTheMonitorsAndKeepsItThere) {
    WriteSettings(std::nullopt);
    CreateAndStart();
    const RECT area = WorkArea();
    ASSERT_EQ(area.right, 1280) << "the rig's screen is 1280 x 1024";
    ASSERT_EQ(Scaled(100), 100) << "the positions are those of 96 pixels per inch";
    for (const TClickCase& c : ClickCases) {
        SCOPED_TRACE(c.name);
        form->SetLeft(c.left);
        form->Hide();
        ClickTray();
        RECT rect{};
        GetWindowRect(form->Handle(), &rect);
        const int expected =
            c.expected == AtRightEdge ? area.right - (rect.right - rect.left) : c.expected;
        EXPECT_TRUE(form->Visible());
        EXPECT_EQ(form->Left(), expected);
        EXPECT_EQ(form->Top(), Scaled(393));
        // A later click leaves it where it is.
        form->Hide();
        ClickTray();
        EXPECT_EQ(form->Left(), expected);
        EXPECT_EQ(form->Top(), Scaled(393));
    }
}

struct TMinimisedCase {
    const char* name;
    void (*minimise)(TForm1&); // from where the program's start leaves the window
};

const TMinimisedCase MinimisedCases[] = {
    {"minimised on the screen",
     [](TForm1& form) {
         form.TrayIcon1Click(&form.TrayIcon1);
         ShowWindow(form.Handle(), SW_MINIMIZE);
     }},
    {"minimised, then hidden",
     [](TForm1& form) {
         form.TrayIcon1Click(&form.TrayIcon1);
         ShowWindow(form.Handle(), SW_MINIMIZE);
         form.Hide();
     }},
    {"minimised out of sight, where the start put it",
     [](TForm1& form) { ShowWindow(form.Handle(), SW_MINIMIZE); }},
};

TEST_F(WindowTest, ATrayClickShowsAMinimisedWindowRestoredAtItsPlace) {
    for (const TMinimisedCase& c : MinimisedCases) {
        SCOPED_TRACE(c.name);
        WriteSettings(std::nullopt);
        CreateAndStart();
        c.minimise(*form);
        SettleDisplay();
        ASSERT_TRUE(IsIconic(form->Handle())) << "the window could not be minimised";

        ClickTray();
        EXPECT_FALSE(IsIconic(form->Handle())) << "still minimised";
        EXPECT_TRUE(form->Visible());
        RECT window{};
        GetWindowRect(form->Handle(), &window);
        EXPECT_EQ(window.left, Scaled(511));
        EXPECT_EQ(window.top, Scaled(393));
        RECT client{};
        GetClientRect(form->Handle(), &client);
        EXPECT_EQ(client.right, Scaled(516));
        EXPECT_EQ(client.bottom, Scaled(130));
        EXPECT_EQ(GetForegroundWindow(), form->Handle());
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
