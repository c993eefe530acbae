// The end of a session, as the system announces it to every top-level window
// of the program (the settings window, the application's own window and the
// tray icon's hidden one): first WM_QUERYENDSESSION, then WM_ENDSESSION, and,
// from the Restart Manager, WM_CLOSE after. An installer's request to close
// the program (ENDSESSION_CLOSEAPP) ends it as "E&xit" does, its relay
// stopped; a sign-out or a shutdown, or a session that goes on after all,
// leaves it as it was, since the system ends it with the session.
#include "WindowFixture.h"

#include "mWavInOut.h"

#include <algorithm>
#include <vector>

namespace {

// A named procedure: a lambda would not have the callback's calling
// convention on 32 bits.
BOOL CALLBACK AddWindow(HWND window, LPARAM found) {
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), &AddWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

struct TEndCase {
    const char* what;
    LPARAM reasons;   // of the question and of the end
    WPARAM ending;    // what the end says of the session: it ends, or goes on
    bool closes;      // the Restart Manager's WM_CLOSE follows
    bool programEnds; // as by "E&xit"
};

constexpr LPARAM CloseApp = ENDSESSION_CLOSEAPP;

const TEndCase EndCases[] = {
    {"an installer's request to close", CloseApp, TRUE, true, true},
    {"an installer's request another program refused", CloseApp, FALSE, false, false},
    {"a sign-out", static_cast<LPARAM>(ENDSESSION_LOGOFF), TRUE, false, false},
    {"a shutdown", 0, TRUE, false, false},
};

TEST_F(WindowTest, AnInstallersRequestToCloseEndsTheProgramAsExitDoesASignOutLeavesItToTheSystem) {
    const std::string settings = "OutDevice=Speakers\r\nFormat=2\r\n";
    for (const TEndCase& c : EndCases) {
        SCOPED_TRACE(c.what);
        WriteSettings(settings);
        CreateAndStart();
        ASSERT_EQ(WaveOutState.load(), stOpen) << "the relay did not start";
        ASSERT_TRUE(form->Timer1.Enabled());
        const std::vector<HWND> windows = TopLevelWindows();
        for (HWND window : {form->Handle(), app->Handle(), form->TrayIcon1.WindowHandle()})
            ASSERT_NE(std::find(windows.begin(), windows.end(), window), windows.end())
                << "a window the system does not address";

        for (HWND window : windows)
            EXPECT_NE(SendMessageA(window, WM_QUERYENDSESSION, 0, c.reasons), 0)
                << "a window refused to let the session end";
        // Nothing ends on the question alone.
        EXPECT_FALSE(ExitRequested);
        EXPECT_TRUE(form->Timer1.Enabled());
        for (HWND window : windows)
            SendMessageA(window, WM_ENDSESSION, c.ending, c.reasons);
        if (c.closes) {
            for (HWND window : windows)
                SendMessageA(window, WM_CLOSE, 0, 0);
        }

        EXPECT_EQ(ExitRequested, c.programEnds);
        EXPECT_EQ(QuitRequested(), c.programEnds);
        EXPECT_EQ(form->Timer1.Enabled(), !c.programEnds);
        EXPECT_EQ(WaveIn.State.load(), c.programEnds ? stClosed : stOpen);
        EXPECT_EQ(WaveOutState.load(), c.programEnds ? stClosed : stOpen);
        EXPECT_EQ(Settings(), settings) << "the end saved the settings";
        if (!c.programEnds) {
            // It goes on as before: the exit's stop closes the devices.
            form->Exit1.Click();
            EXPECT_TRUE(QuitRequested());
        }
        EXPECT_EQ(WaveOutState.load(), stClosed);
    }
}

} // namespace
