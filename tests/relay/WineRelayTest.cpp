// The relay against the system's wave interface, inside a private sound
// server whose devices are Mic_In (its monitor is the default recording
// device), Cable_Out and Speakers. The test feeds Mic_In itself, through a
// playback stream of its own, and listens to Cable_Out through its monitor.
#include "Pump.h"
#include "WineSound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace wine_sound;

class WineRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        WaveOutState = stClosed;
        WaveIn.State = stClosed;
    }
    // Whatever a test opened is closed, as the program closes it when it ends:
    // a playback stream still open when the process ends can crash Wine's
    // teardown, and the next test would open a second one beside it.
    void TearDown() override {
        StopWaveIn();
        CloseWaveIn();
        CloseWaveOut();
    }
};

TEST_F(WineRelayTest, PlaybackIsFoundByItsExactName) {
    ASSERT_NE(OutputNamed(L"Cable_Out"), WAVE_MAPPER) << "the rig's devices are not listed";
    EXPECT_FALSE(OpenWaveOut(L"cable_out", 2, 44100, 16));
    EXPECT_EQ(WaveOutState, stAttempted);
    WaveOutState = stClosed;
    EXPECT_TRUE(OpenWaveOut(L"Cable_Out", 2, 44100, 16));
    EXPECT_EQ(WaveOutState, stOpen);
}

TEST_F(WineRelayTest, LoudSoundFromTheDefaultRecordingDeviceReachesCableOut) {
    Listener cable(InputNamed(L"Monitor of Cable_Out"));
    ASSERT_TRUE(cable.Ok());
    ASSERT_TRUE(OpenWaveOut(L"Cable_Out", 2, 44100, 16));
    ASSERT_TRUE(OpenWaveIn(L"", 2, 44100, 16));
    TonePlayer tone(OutputNamed(L"Mic_In"));
    ASSERT_TRUE(tone.Ok());

    std::atomic<bool> pumping{true};
    std::atomic<int> pumped{0};
    std::thread pump([&] {
        while (pumping) {
            pumped += WaveIn.Count.load();
            RunPump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto start = Clock::now();
    StartWaveIn();
    // Generous bounds: these wait for the sound, they do not time it.
    while (pumped == 0 && Clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto flowing = Clock::now() - start;
    while (cable.Peak() < 10000 && Clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto arrived = Clock::now() - start;
    pumping = false;
    pump.join();
    StopWaveIn();
    CloseWaveIn();

    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    std::printf("blocks flowing after %lld ms, loud sound at Cable_Out after %lld ms\n",
                static_cast<long long>(duration_cast<milliseconds>(flowing).count()),
                static_cast<long long>(duration_cast<milliseconds>(arrived).count()));
    EXPECT_GT(pumped.load(), 0) << "no recorded block reached the queue";
    EXPECT_GE(cable.Peak(), 10000) << "the tone did not arrive at Cable_Out";
    EXPECT_EQ(WaveIn.State, stClosed);
    EXPECT_EQ(TCapturedBlock::Live(), 0);
}

} // namespace
