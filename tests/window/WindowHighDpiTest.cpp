// The settings window at 144 pixels per inch (150 %) on a 1024 x 768 screen,
// where its designed place, scaled, would put its right and bottom parts off
// the screen. Run with rig/with-rig --screen 1024x768 --dpi 144.
#include "WindowFixture.h"

#include "ClientRect.h"
#include "TrayShellRecorder.h"

namespace {

class HighDpiWindow : public WindowTest {
protected:
    void SetUp() override {
        ASSERT_EQ(Scaled(96), 144) << "not run at 144 pixels per inch (with-rig --dpi 144)";
        ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024) << "not run on a 1024 x 768 screen";
        ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 768) << "not run on a 1024 x 768 screen";
        WriteSettings(std::nullopt);
    }
};

RECT ScreenRectOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

TEST_F(HighDpiWindow, TheWindowAndItsComponentsAreScaledByOneAndAHalf) {
    Create();
    EXPECT_EQ(form->Dpi(), 144);
    RECT client{};
    GetClientRect(form->Handle(), &client);
    EXPECT_EQ(client.right, 774);
    EXPECT_EQ(client.bottom, 195);
    // The designed place, scaled (511 x 1.5 rounded up), out of sight.
    EXPECT_EQ(form->Left(), 767 - OffscreenShift);
    EXPECT_EQ(form->Top(), 590);

    // The design's edges times 1.5, halves rounded up.
    const struct {
        const char* name;
        HWND window;
        RECT rect;
    } controls[] = {
        {"Button2", form->Button2.Handle(), {168, 132, 329, 170}},
        {"Button3", form->Button3.Handle(), {468, 132, 581, 170}},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(ClientRectOf(c.window)), Text(c.rect));
    }
    EXPECT_EQ(ClientRectOf(form->Edit1.Handle()).left, 180);
    EXPECT_EQ(ClientRectOf(form->Edit1.Handle()).right, 698);
    EXPECT_EQ(ClientRectOf(form->Label1.Handle()).right, 177);
}

TEST_F(HighDpiWindow, ATrayClickPutsTheWholeWindowButtonsIncludedOnTheScreen) {
    CreateAndStart();
    ClickTray();
    ASSERT_TRUE(form->Visible());

    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(form->Handle(), MONITOR_DEFAULTTONULL), &monitor))
        << "the window is on no monitor";
    const RECT work = monitor.rcWork;
    const RECT window = ScreenRectOf(form->Handle());
    EXPECT_TRUE(Inside(window, work)) << Text(window) << " is not inside " << Text(work);
    for (HWND button : {form->Button2.Handle(), form->Button3.Handle()})
        EXPECT_TRUE(Inside(ScreenRectOf(button), work)) << Text(ScreenRectOf(button));
    // Moved only as far as needed: the designed place, scaled, is too far
    // right and down, so the window meets the right and bottom edges.
    EXPECT_EQ(window.right, work.right);
    EXPECT_EQ(window.bottom, work.bottom);
    EXPECT_EQ(GetForegroundWindow(), form->Handle());
}

TEST_F(HighDpiWindow, TheTrayIconHasTheSystemsSmallIconSize) {
    ASSERT_EQ(GetSystemMetrics(SM_CXSMICON), 24);
    TTrayShellRecorder shell;
    CreateAndStart();
    const auto& calls = TTrayShellRecorder::Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(calls.front().icon.cx, 24);
    EXPECT_EQ(calls.front().icon.cy, 24);
}

// The thread's density awareness, switched once the settings window exists
// and before its controls do: the window keeps the awareness it was made with
// (none: 96 pixels per inch), while the program, now aware of the system's
// density (144), loads the tray icon. So the window's density and the
// system's differ where the icon is loaded, as on a monitor of its own
// density, which Wine does not have.
class TAwarenessSwitch {
public:
    TAwarenessSwitch() : set_(SetThreadAwareness()) {
        if (set_)
            previous_ = set_(DPI_AWARENESS_CONTEXT_UNAWARE);
        if (previous_)
            hook_ = SetWindowsHookExA(WH_CBT, &Created, nullptr, GetCurrentThreadId());
        EXPECT_NE(hook_, nullptr) << "the thread's density awareness cannot be switched";
    }
    TAwarenessSwitch(const TAwarenessSwitch&) = delete;
    TAwarenessSwitch& operator=(const TAwarenessSwitch&) = delete;
    ~TAwarenessSwitch() {
        if (hook_)
            UnhookWindowsHookEx(hook_);
        if (previous_)
            set_(previous_);
        windowsMade = 0;
    }

private:
    using SetFunction = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
    static SetFunction SetThreadAwareness() {
        return reinterpret_cast<SetFunction>(reinterpret_cast<void (*)()>(
            GetProcAddress(GetModuleHandleA("user32.dll"), "SetThreadDpiAwarenessContext")));
    }
    // The application window comes first, the settings window second; the
    // third window made is the first control.
    static LRESULT CALLBACK Created(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND && ++windowsMade == 3)
            SetThreadAwareness()(DPI_AWARENESS_CONTEXT_SYSTEM_AWARE);
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline int windowsMade = 0;

    SetFunction set_;
    DPI_AWARENESS_CONTEXT previous_ = nullptr;
    HHOOK hook_ = nullptr;
};

TEST_F(HighDpiWindow, TheTrayIconFollowsTheSystemsDensityNotTheWindows) {
    TTrayShellRecorder shell;
    {
        TAwarenessSwitch awareness;
        Create();
    }
    ASSERT_EQ(form->Dpi(), 96) << "the window did not keep the density it was made with";
    ASSERT_EQ(WindowDpi(form->Handle()), 96);
    EXPECT_EQ(TTrayShellRecorder::IconSize(form->TrayIcon1.Icon().Handle()).cx, 24);
    Start();
    const auto& calls = TTrayShellRecorder::Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().icon.cx, 24);
    EXPECT_EQ(calls.front().icon.cy, 24);
}

} // namespace
