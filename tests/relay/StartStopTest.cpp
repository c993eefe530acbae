#include "HostFaults.h"
#include "HostObjects.h"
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
    // one is in progress. The relay's start enables it.
    void SetUpPump() {
        SetUpPumpTimer(timer_);
        timer_.SetOnTimer([this](void*) {
            inside_ = true;
            RunPump();
            std::this_thread::sleep_for(2ms); // widen the window a stop must respect
            ++ticks_;
            inside_ = false;
        });
    }

    void TearDown() override {
        timer_.SetEnabled(false);
        HostHoldTimers(false);
        RelayTest::TearDown();
    }

    THiResTimer timer_;
    std::atomic<int> ticks_{0};
    std::atomic<bool> inside_{false};
};

// The pump timer as the program sets it up asks the multimedia timer for a
// 5 ms period kept to 5 ms, and runs the pump once per tick; each run drains
// the queue. (How closely the period is kept is measured by the benchmarks.)
TEST_F(StartStopTest, PumpTimerAsksFor5MsTicksAndRunsThePumpOncePerTick) {
    HostHoldTimers(true);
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
    const auto live = HostLiveTimers();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].delay, 5u);
    EXPECT_EQ(live[0].resolution, 5u);
    EXPECT_NE(live[0].flags & TIME_PERIODIC, 0u);
    EXPECT_EQ(ticks_, 0);
    for (int tick = 1; tick <= 5; ++tick) {
        ASSERT_EQ(HostFireTimers(), 1);
        ASSERT_TRUE(Eventually([&] { return ticks_ >= tick; }));
        EXPECT_EQ(ticks_, tick);
        EXPECT_EQ(WaveIn.Count, 0) << "the pump did not drain the queue";
        Push(Samples(160, 0));
    }
    timer_.SetEnabled(false);
    EXPECT_EQ(ticks_, 5);
}

TEST_F(StartStopTest, WithoutPlaybackCaptureIsNeverOpenedAndThePumpStaysOff) {
    AddStandardDevices();
    SetUpPump();
    StartRelay(timer_, "Headphones", 3);
    EXPECT_EQ(WaveOutState, stAttempted);
    EXPECT_EQ(WaveIn.State, stClosed);
    EXPECT_EQ(sim::CallCount(sim::Direction::In, sim::Call::Open), 0);
    EXPECT_FALSE(timer_.Enabled());
    EXPECT_TRUE(HostLiveTimers().empty()) << "a timer wakes the process for nothing";
    StopRelay(timer_);
    EXPECT_FALSE(timer_.Enabled());
    EXPECT_EQ(TCapturedBlock::Live(), 0);
}

TEST_F(StartStopTest, WithoutARecordingDevicePlaybackIdlesAndThePumpStaysOff) {
    sim::AddDevice(sim::Direction::Out, u"Cable_Out");
    SetUpPump();
    StartRelay(timer_, "Cable_Out", 1);
    EXPECT_EQ(WaveOutState, stOpen);
    EXPECT_EQ(WaveIn.State, stAttempted);
    EXPECT_EQ(sim::OpenedFormat(sim::Direction::Out).nChannels, 2);
    EXPECT_EQ(sim::OpenedFormat(sim::Direction::Out).nSamplesPerSec, 22050u);
    EXPECT_FALSE(timer_.Enabled());
    EXPECT_TRUE(HostLiveTimers().empty()) << "a timer wakes the process for nothing";
    EXPECT_EQ(sim::WriteCount(), 0u);
    StopRelay(timer_); // capture failed: nothing to stop but playback
    EXPECT_EQ(WaveIn.State, stAttempted);
    EXPECT_EQ(WaveOutState, stClosed);
    EXPECT_FALSE(sim::IsOpen(sim::Direction::Out));
}

// The pump timer comes with capture and goes with the stop: one 5 ms timer
// while the relay runs, none before or after.
TEST_F(StartStopTest, ThePumpRunsFromTheStartOfCaptureToTheStop) {
    AddStandardDevices();
    HostHoldTimers(true);
    SetUpPump();
    EXPECT_TRUE(HostLiveTimers().empty());
    StartRelay(timer_, "Cable_Out", 2);
    EXPECT_TRUE(sim::CaptureStarted());
    EXPECT_TRUE(timer_.Enabled());
    const auto live = HostLiveTimers();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].delay, 5u);
    EXPECT_EQ(live[0].resolution, 5u);
    ASSERT_EQ(HostFireTimers(), 1);
    ASSERT_TRUE(Eventually([&] { return ticks_ == 1; }));
    StopRelay(timer_);
    EXPECT_TRUE(HostLiveTimers().empty());
    EXPECT_FALSE(timer_.Enabled());
}

// A pump timer that cannot be created ends the start before anything is
// recorded, with both devices closed again, as a stop leaves them, and
// raises the timer's error for the caller to report.
TEST_F(StartStopTest, APumpThatCannotBeCreatedLeavesNothingOpen) {
    AddStandardDevices();
    SetUpPump();
    const int handles = HostOpenHandles();
    HostFailTimeSetEvent(1);
    EXPECT_THROW(StartRelay(timer_, "Cable_Out", 3), EHiResTimer);
    EXPECT_FALSE(timer_.Enabled());
    EXPECT_TRUE(HostLiveTimers().empty());
    EXPECT_EQ(sim::OpenCount(sim::Direction::In), 1) << "capture was opened first";
    EXPECT_EQ(sim::CallCount(sim::Direction::In, sim::Call::Start), 0) << "recording was started";
    EXPECT_FALSE(sim::IsOpen(sim::Direction::In));
    EXPECT_FALSE(sim::IsOpen(sim::Direction::Out));
    EXPECT_EQ(WaveIn.State, stClosed);
    EXPECT_EQ(WaveOutState, stClosed);
    EXPECT_EQ(sim::WriteCount(), 0u);
    EXPECT_EQ(HostOpenHandles(), handles) << "the start left a kernel object behind";
    // The exit's stop finds nothing left to do.
    StopRelay(timer_);
    EXPECT_EQ(TCapturedBlock::Live(), 0);
}

TEST_F(StartStopTest, LoudSoundIsRelayedInTheChosenFormat) {
    AddStandardDevices();
    sim::SetPace(sim::Pace::RealTime);
    std::vector<std::int16_t> loud(320 * 20, 3000);
    sim::Feed(loud.data(), loud.size() * 2);
    SetUpPump();
    StartRelay(timer_, "Cable_Out", 2);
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
    HostHoldTimers(true); // the pump never runs: blocks stay queued
    StartRelay(timer_, "Cable_Out", 0);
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
    SetUpPump();
    StartRelay(timer_, "Cable_Out", 3);
    ASSERT_TRUE(Eventually([&] { return ticks_ >= 5; })) << "five pump runs";
    ASSERT_TRUE(Eventually([&] { return inside_.load(); })) << "a pump run in progress";
    StopRelay(timer_);
    EXPECT_FALSE(inside_) << "a pump run outlived the stop";
    const int after = ticks_;
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(ticks_, after) << "the pump ran after the stop";
    EXPECT_EQ(TCapturedBlock::Live(), 0);
}

// The pump must be off before capture begins to stop: a run during the stop
// would take blocks while the queue is cleared and play into a device being
// closed. Whenever a device's driver hands something back during the stop,
// the test gives the pump timer a tick, if it still lives, and waits for the
// run; no run may see capture stopping or a device no longer open.
TEST_F(StartStopTest, NoPumpRunSeesTheStopUnderWay) {
    AddStandardDevices();
    HostHoldTimers(true);
    std::atomic<int> runs{0};
    std::atomic<int> sawTheStop{0};
    SetUpPumpTimer(timer_, [&](void*) {
        if (CaptureStopping || WaveIn.State != stOpen || WaveOutState != stOpen)
            ++sawTheStop;
        RunPump();
        ++runs;
    });
    StartRelay(timer_, "Cable_Out", 3);
    const auto loud = Samples(640 * 2, 5000);
    sim::Feed(loud.data(), loud.size() * 2);
    ASSERT_EQ(sim::CompleteCapture(2), 2);
    ASSERT_EQ(HostFireTimers(), 1);
    ASSERT_TRUE(Eventually([&] { return runs == 1; }));
    ASSERT_EQ(sim::QueuedBuffers(sim::Direction::Out), 2) << "slots at the device during the stop";

    std::atomic<bool> stopping{false};
    std::atomic<int> handedBack{0};
    sim::SetDeliveryObserver([&](sim::Direction, UINT) {
        if (!stopping)
            return;
        ++handedBack;
        const int before = runs;
        if (HostFireTimers() > 0) {
            EXPECT_TRUE(Eventually([&] { return runs > before; }));
        }
    });
    stopping = true;
    StopRelay(timer_);
    sim::SetDeliveryObserver(nullptr);

    EXPECT_GT(handedBack, 0);
    EXPECT_EQ(sawTheStop, 0) << "pump runs during the stop";
    EXPECT_FALSE(sim::IsOpen(sim::Direction::In));
    EXPECT_FALSE(sim::IsOpen(sim::Direction::Out));
    EXPECT_EQ(TCapturedBlock::Live(), 0);
}

// The process must not end with a stream still playing, so the stop takes
// back the slots still at the device and closes it, after capture.
TEST_F(StartStopTest, StopClosesPlaybackWithSlotsStillAtTheDevice) {
    AddStandardDevices();
    HostHoldTimers(true); // no pump, and nothing completes by itself
    StartRelay(timer_, "Cable_Out", 3);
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
    StartRelay(timer_, "Cable_Out", 4);
    StartRelay(timer_, "Cable_Out", -1);
    EXPECT_EQ(WaveOutState, stClosed);
    EXPECT_EQ(sim::OpenCount(sim::Direction::Out), 0);
    EXPECT_FALSE(timer_.Enabled());
}

} // namespace
