// The program's life with its sound: a saved device name in other letter
// case selects the listed device, the relay plays on that device under its
// listed name, and the tray menu's "E&xit" stops the relay, closes both
// devices and ends the message loop. The relay opens real devices once per
// process, so this runs in a program of its own, once, beside a watcher that
// asks the sound server where the stream plays (watch_relay_stream).
#include "WindowFixture.h"

#include "StreamWatch.h"
#include "mWavInOut.h"

namespace {

struct TSeenWhileRunning {
    bool seen = false;
    std::string selected;
    std::int32_t playback = stClosed;
    std::int32_t capture = stClosed;
    std::string device;
    bool pumping = false;
};

TSeenWhileRunning Seen;
TForm1* Running = nullptr;

// Runs in the message loop once the window has been shown: notes how the
// relay runs, then chooses "E&xit" as the tray menu would.
void CALLBACK LookThenExit(HWND, UINT, UINT_PTR id, DWORD) {
    if (FirstShow)
        return;
    KillTimer(nullptr, id);
    Seen.seen = true;
    Seen.selected = Running->Edit1.Text();
    Seen.playback = WaveOutState.load();
    Seen.capture = WaveIn.State.load();
    Seen.device = StreamDevices();
    Seen.pumping = Running->Timer1.Enabled();
    Running->Exit1.Click();
}

TEST_F(WindowTest, ASavedNameInOtherCasePlaysOnTheListedDeviceUntilExit) {
    WriteSettings("OutDevice=cable_out\r\nFormat=3\r\n");
    Create();
    Running = form;
    ASSERT_GE(DeviceItem("Cable_Out"), 0);
    ASSERT_EQ(DeviceItem("cable_out"), -1);
    ASSERT_NE(SetTimer(nullptr, 0, 50, &LookThenExit), 0u);

    app->Run();

    ASSERT_TRUE(Seen.seen) << "the message loop ended before the window was looked at";
    EXPECT_EQ(Seen.selected, "Cable_Out");
    EXPECT_EQ(Seen.playback, stOpen);
    EXPECT_EQ(Seen.device, "Cable_Out");
    EXPECT_EQ(Seen.capture, stOpen);
    EXPECT_TRUE(Seen.pumping);

    // After the loop: the relay stopped, every queued block freed and both
    // devices closed; the file is as it was.
    EXPECT_TRUE(ExitRequested);
    EXPECT_FALSE(form->Timer1.Enabled());
    EXPECT_EQ(WaveIn.State.load(), stClosed);
    EXPECT_EQ(WaveOutState.load(), stClosed);
    EXPECT_EQ(WaveIn.Count.load(), 0);
    EXPECT_EQ(Settings(), std::string("OutDevice=cable_out\r\nFormat=3\r\n"));
    Running = nullptr;
}

} // namespace
