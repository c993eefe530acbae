#include "Pump.h"
#include "Relay.h"
#include "RelayFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

class StartStopTest : public RelayTest {
protected:
    // The pump as the program sets it up, counting its runs and noting when
    // one is in progress.
    void EnablePump() {
        SetUpPumpTimer(timer_);
        timer_.SetOnTimer([this](void*) {
            inside_ = true;
            RunPump();
            std::this_thread::sleep_for(2ms); // widen the window a stop must respect
            ++ticks_;
            inside_ = false;
        });
        timer_.SetEnabled(true);
    }

    THiResTimer timer_;
    std::atomic<int> ticks_{0};
    std::atomic<bool> inside_{false};
};

// The pump timer as the program sets it up runs the pump about 200 times a
// second (counted over more than a second, with loose bounds), and each run
// drains the queue.
TEST_F(StartStopTest, PumpTimerRunsThePumpAbout200TimesASecond) {
    using Clock = std::chrono::steady_clock;
    SetUpPumpTimer(timer_);
    const TNotifyEvent pump = timer_.OnTimer();
    ASSERT_TRUE(pump);
    timer_.SetOnTimer([&](void* sender) {
        pump(sender);
        ++ticks_;
    });
    Push(Samples(160, 0));
    Push(Samples(160, 0));
    timer_.SetEnabled(true);
    ASSERT_TRUE(Eventually([&] { return ticks_ > 0; }));
    EXPECT_EQ(WaveIn.Count, 0) << "the pump did not drain the queue";
    const auto from = Clock::now();
    const int before = ticks_;
    std::this_thread::sleep_for(1500ms);
    const int runs = ticks_ - before;
    const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
    timer_.SetEnabled(false);
    EXPECT_GE(runs / seconds, 100.0);
    EXPECT_LE(runs / seconds, 300.0);
}

TEST_F(StartStopTest, WithoutPlaybackCaptureIsNeverOpened) {
    AddStandardDevices();
    EnablePump();
    StartRelay("Headphones", 3);
    EXPECT_EQ(WaveOutState, stAttempted);
    EXPECT_EQ(WaveIn.State, stClosed);
    EXPECT_EQ(sim::CallCount(sim::Direction::In, sim::Call::Open), 0);
    EXPECT_TRUE(Eventually([&] { return ticks_ > 3; })) << "the pump ticks all the same";
    StopRelay(timer_);
    EXPECT_FALSE(timer_.Enabled());
    EXPECT_EQ(TCapturedBlock::Live(), 0);
}

TEST_F(StartStopTest, WithoutARecordingDeviceThePumpTicksOverAnEmptyQueue) {
    sim::AddDevice(sim::Direction::Out, u"Cable_Out");
    EnablePump();
    StartRelay("Cable_Out", 1);
    EXPECT_EQ(WaveOutState, stOpen);
    EXPECT_EQ(WaveIn.State, stAttempted);
    EXPECT_EQ(sim::OpenedFormat(sim::Direction::Out).nChannels, 2);
    EXPECT_EQ(sim::OpenedFormat(sim::Direction::Out).nSamplesPerSec, 22050u);
    EXPECT_TRUE(Eventually([&] { return ticks_ > 3; }));
    EXPECT_EQ(sim::WriteCount(), 0u);
    StopRelay(timer_); // capture failed: nothing to stop but the timer and playback
    EXPECT_EQ(WaveIn.State, stAttempted);
    EXPECT_EQ(WaveOutState, stClosed);
    EXPECT_FALSE(sim::IsOpen(sim::Direction::Out));
}

TEST_F(StartStopTest, LoudSoundIsRelayedInTheChosenFormat) {
    AddStandardDevices();
    sim::SetPace(sim::Pace::RealTime);
    std::vector<std::int16_t> loud(320 * 20, 3000);
    sim::Feed(loud.data(), loud.size() * 2);
    EnablePump();
    StartRelay("Cable_Out", 2);
    EXPECT_TRUE(sim::CaptureStarted());
    EXPECT_EQ(sim::OpenedDevice(sim::Direction::Out), 1u);
    EXPECT_EQ(sim::OpenedFormat(sim::Direction::In).nSamplesPerSec, 44100u);
    EXPECT_EQ(sim::OpenedFormat(sim::Direction::In).nChannels, 1);
    EXPECT_TRUE(Eventually([] { return sim::WriteCount() >= 10; }));
    StopRelay(timer_);
    EXPECT_FALSE(sim::IsOpen(sim::Direction::In));
    for (const sim::Written& w : sim::Writes())
        ASSERT_EQ(w.bufferLength, 640u);
}

TEST_F(StartStopTest, StopFreesBlocksStillWaiting) {
    AddStandardDevices();
    StartRelay("Cable_Out", 0); // no pump: blocks stay queued
    ASSERT_EQ(sim::CompleteCapture(5), 5);
    ASSERT_EQ(sim::CompleteCapture(3), 3);
    EXPECT_EQ(TCapturedBlock::Live(), 8);
    StopRelay(timer_);
    EXPECT_EQ(TCapturedBlock::Live(), 0);
    EXPECT_EQ(WaveIn.State, stClosed);
    EXPECT_FALSE(sim::IsOpen(sim::Direction::In));
}

TEST_F(StartStopTest, AfterStopNoPumpRunIsInProgressOrStarts) {
    AddStandardDevices();
    sim::SetPace(sim::Pace::Flat);
    EnablePump();
    StartRelay("Cable_Out", 3);
    for (int round = 0; round < 5; ++round)
        ASSERT_TRUE(Eventually([&] { return inside_.load(); }));
    StopRelay(timer_);
    EXPECT_FALSE(inside_) << "a pump run outlived the stop";
    const int after = ticks_;
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(ticks_, after) << "the pump ran after the stop";
    EXPECT_EQ(TCapturedBlock::Live(), 0);
}

// The process must not end with a stream still playing, so the stop takes
// back the slots still at the device and closes it, after capture.
TEST_F(StartStopTest, StopClosesPlaybackWithSlotsStillAtTheDevice) {
    AddStandardDevices();
    StartRelay("Cable_Out", 3); // no pump, and nothing completes by itself
    const auto loud = Samples(640, 5000);
    for (int i = 0; i < 3; ++i)
        PlayBlock(loud.data(), 1280);
    ASSERT_EQ(sim::QueuedBuffers(sim::Direction::Out), 3);
    ASSERT_EQ(sim::CompleteCapture(2), 2);

    StopRelay(timer_);
    EXPECT_FALSE(sim::IsOpen(sim::Direction::In));
    EXPECT_FALSE(sim::IsOpen(sim::Direction::Out)) << "playback was left open";
    EXPECT_EQ(WaveOutState, stClosed);
    for (const WAVEHDR& slot : WaveOutHeaders) {
        EXPECT_EQ(slot.dwFlags & (WHDR_PREPARED | WHDR_INQUEUE), 0u);
        EXPECT_EQ(slot.dwUser, SlotFree) << "the reset hands every slot back";
    }
    EXPECT_EQ(TCapturedBlock::Live(), 0);

    PlayBlock(loud.data(), 1280);
    EXPECT_EQ(sim::WriteCount(), 3u) << "nothing is played once playback is closed";
}

TEST_F(StartStopTest, ARowOutsideTheTableStartsNothing) {
    AddStandardDevices();
    StartRelay("Cable_Out", 4);
    StartRelay("Cable_Out", -1);
    EXPECT_EQ(WaveOutState, stClosed);
    EXPECT_EQ(sim::OpenCount(sim::Direction::Out), 0);
}

} // namespace
