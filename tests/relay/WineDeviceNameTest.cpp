// Device names with letters beyond ASCII, under Wine's system code page 1252:
// the rig lists playback devices "Café" (1252 has é), "Cafė" (1252 lacks ė)
// and "Cafe", the best-fit spelling of "Cafė". What the device list shows
// (the list the settings window is filled from) is handed to StartRelay as
// the settings window does it. Which device was opened is read from the
// sound server, through the watcher beside the test (watch_relay_stream),
// and whether sound arrived from what each device's monitor records.
#include "CodePageText.h"
#include "DeviceList.h"
#include "Relay.h"
#include "StreamWatch.h"
#include "WineSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace wine_sound;

const wchar_t* const Carried = L"Caf\u00e9";
const wchar_t* const Uncarried = L"Caf\u0117";
const wchar_t* const BestFit = L"Cafe";

bool Listed(const std::string& text) {
    const auto list = PlaybackDeviceList();
    return std::find(list.begin(), list.end(), text) != list.end();
}

class WineDeviceNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        WaveOutState = stClosed;
        WaveIn.State = stClosed;
        ASSERT_EQ(GetACP(), 1252u) << "the cases are those of code page 1252";
        for (const wchar_t* name : {Carried, Uncarried, BestFit})
            ASSERT_NE(OutputNamed(name), WAVE_MAPPER) << "the rig's devices are not listed";
    }
};

TEST_F(WineDeviceNameTest, TheListShowsEachNameAndNotesTheOneTheCodePageLacks) {
    EXPECT_TRUE(Listed("Caf\xE9"));
    EXPECT_TRUE(Listed("Cafe"));
    EXPECT_TRUE(Listed(std::string("Caf? ") + UncarriedNameNote));
    EXPECT_FALSE(Listed("Caf?"));
}

// The uncarried entry opens nothing, not even "Cafe"; the carried one is
// found and the relay plays into it, and into nothing else.
TEST_F(WineDeviceNameTest, OnlyTheCarriedNameIsFoundAndRelayedTo) {
    Listener carried(InputNamed(L"Monitor of Caf\u00e9"));
    Listener uncarried(InputNamed(L"Monitor of Caf\u0117"));
    Listener bestFit(InputNamed(L"Monitor of Cafe"));
    ASSERT_TRUE(carried.Ok() && uncarried.Ok() && bestFit.Ok());
    TonePlayer tone(OutputNamed(L"Mic_In"));
    ASSERT_TRUE(tone.Ok());
    THiResTimer pumpTimer;
    SetUpPumpTimer(pumpTimer);

    StartRelay(pumpTimer, DeviceListName(Uncarried), 3);
    EXPECT_EQ(WaveOutState, stAttempted) << "a device was opened";
    EXPECT_EQ(WaveIn.State, stClosed) << "capture was opened";

    WaveOutState = stClosed;
    StartRelay(pumpTimer, DeviceListName(Carried), 3);
    ASSERT_EQ(WaveOutState, stOpen);
    // The sound server's sink Cafe_acute is listed as "Café"; the tone's own
    // stream plays into Mic_In.
    EXPECT_EQ(StreamDevices(), "Cafe_acute Mic_In") << "the devices this program plays on";
    const auto start = std::chrono::steady_clock::now();
    // A generous bound: this waits for the sound, it does not time it.
    while (carried.Peak() < 10000 && std::chrono::steady_clock::now() - start < 7s)
        std::this_thread::sleep_for(5ms);
    ASSERT_GE(carried.Peak(), 10000) << "the tone did not arrive at Caf\u00e9";
    // The relay goes on, the tone still playing, while the other two devices
    // are watched: over a second some 140 blocks pass the gate, and any of
    // them sent to another device would have reached it.
    constexpr auto WatchTheOthers = 1s;
    ASSERT_LT(std::chrono::steady_clock::now() - start + WatchTheOthers, TonePlayer::Length)
        << "the tone would end while the others are watched";
    std::this_thread::sleep_for(WatchTheOthers);
    StopRelay(pumpTimer);

    EXPECT_LT(uncarried.Peak(), GateThreshold) << "sound arrived at the uncarried device";
    EXPECT_LT(bestFit.Peak(), GateThreshold) << "sound arrived at the best-fit namesake";
    EXPECT_EQ(TCapturedBlock::Live(), 0);
}

} // namespace
