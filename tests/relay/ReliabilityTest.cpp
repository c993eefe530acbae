// The relay running with the pump timer while the simulated devices fail,
// stall, or are stopped in the middle of their callbacks.
#include "Pump.h"
#include "Relay.h"
#include "RelayFixture.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;

class ReliabilityTest : public RelayTest {
protected:
    void SetUp() override {
        RelayTest::SetUp();
        AddStandardDevices();
        // Loud sound for as long as the device records.
        sim::SetCaptureSource([](std::uint8_t* buffer, DWORD length) {
            std::memset(buffer, 0x30, length);
            return length;
        });
        SetUpPumpTimer(timer_);
    }
    void TearDown() override {
        timer_.SetEnabled(false);
        RelayTest::TearDown();
    }

    static int FreeSlots() {
        int free = 0;
        for (const WAVEHDR& slot : WaveOutHeaders)
            free +=
                std::atomic_ref<DWORD_PTR>(const_cast<WAVEHDR&>(slot).dwUser).load() == SlotFree;
        return free;
    }

    // While the relay runs, a slot may be claimed and not yet written, or
    // played and its completion not yet delivered. With the pump stopped and
    // the device done with everything it holds, every slot not lost is free.
    int FreeSlotsAtRest() {
        timer_.SetEnabled(false);
        EXPECT_TRUE(Eventually([] { return sim::QueuedBuffers(sim::Direction::Out) == 0; }));
        sim::WaitIdle(sim::Direction::Out);
        const int free = FreeSlots();
        timer_.SetEnabled(true);
        return free;
    }

    THiResTimer timer_;
};

TEST_F(ReliabilityTest, RefusedWritesLoseSlotsOneByOneAndTheRelayRunsOn) {
    sim::SetPace(sim::Pace::RealTime);
    StartRelay(timer_, "Cable_Out", 3);
    ASSERT_TRUE(Eventually([] { return sim::WriteCount() >= 20; }));
    EXPECT_EQ(FreeSlotsAtRest(), WaveBufferCount);

    // One refusal costs exactly one slot.
    const int before = sim::CallCount(sim::Direction::Out, sim::Call::Write);
    sim::FailCalls(sim::Direction::Out, sim::Call::Write, before + 2, 1);
    ASSERT_TRUE(Eventually([] { return sim::WriteCount() >= 40; }));
    EXPECT_EQ(FreeSlotsAtRest(), WaveBufferCount - 1);

    // Refusing all of them loses the other four, then nothing more is tried.
    sim::FailCalls(sim::Direction::Out, sim::Call::Write, 0, -1);
    ASSERT_TRUE(Eventually([] { return FreeSlots() == 0; }));
    const int attempts = sim::CallCount(sim::Direction::Out, sim::Call::Write);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(sim::CallCount(sim::Direction::Out, sim::Call::Write), attempts);
    EXPECT_TRUE(sim::CaptureStarted()) << "recording goes on";
    StopRelay(timer_);
    EXPECT_EQ(TCapturedBlock::Live(), 0);
}

TEST_F(ReliabilityTest, ABufferRefusedInTheCallbackLeavesRecordingToTheOthers) {
    sim::SetPace(sim::Pace::RealTime);
    StartRelay(timer_, "Cable_Out", 1);
    ASSERT_TRUE(Eventually([] { return sim::WriteCount() >= 5; }));
    const int adds = sim::CallCount(sim::Direction::In, sim::Call::AddBuffer);
    sim::FailCalls(sim::Direction::In, sim::Call::AddBuffer, adds + 1, 1);
    const std::uint64_t written = sim::WriteCount();
    ASSERT_TRUE(Eventually([&] { return sim::WriteCount() >= written + 20; }));
    // Held still, with every delivered buffer handed back, the device holds
    // all the buffers still circulating.
    sim::SetPace(sim::Pace::Manual);
    sim::WaitIdle(sim::Direction::In);
    EXPECT_EQ(sim::QueuedBuffers(sim::Direction::In), WaveBufferCount - 1);
    StopRelay(timer_);
    EXPECT_EQ(TCapturedBlock::Live(), 0);
    EXPECT_FALSE(sim::IsOpen(sim::Direction::In));
}

TEST_F(ReliabilityTest, ACaptureDeviceThatStopsCallingBackStillStopsAndCloses) {
    sim::SetPace(sim::Pace::Flat);
    StartRelay(timer_, "Cable_Out", 0);
    ASSERT_TRUE(Eventually([] { return sim::WriteCount() >= 100; }));
    sim::SetPace(sim::Pace::Manual); // the driver goes quiet
    sim::WaitIdle(sim::Direction::In);
    // The queue is empty as soon as the pump takes the last block, before it
    // plays it: only when no block is alive has the pump finished with them.
    ASSERT_TRUE(Eventually([] { return TCapturedBlock::Live() == 0; }))
        << "the pump drains what came";
    const std::uint64_t written = sim::WriteCount();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(sim::WriteCount(), written) << "the pump idles";
    StopRelay(timer_);
    EXPECT_FALSE(sim::IsOpen(sim::Direction::In));
    EXPECT_EQ(WaveIn.State, stClosed);
    EXPECT_EQ(TCapturedBlock::Live(), 0);
}

// Stop while the driver is in the middle of delivering buffers, again and
// again: every stop must leave the device closed with no buffer at it, and
// nothing may be queued after the close.
TEST_F(ReliabilityTest, StartAndStopRacingTheDriver) {
    std::mt19937 random(1);
    std::uniform_int_distribution<int> micros(0, 10000);
    sim::SetPace(sim::Pace::Flat);
    for (int round = 0; round < 200; ++round) {
        StartRelay(timer_, "Cable_Out", round % 4);
        ASSERT_EQ(WaveIn.State, stOpen) << "round " << round << ": capture did not reopen";
        std::this_thread::sleep_for(std::chrono::microseconds(micros(random)));
        StopRelay(timer_);
        ASSERT_FALSE(sim::IsOpen(sim::Direction::In)) << "round " << round << ": close failed";
        ASSERT_EQ(WaveIn.Count, 0) << "round " << round;
        ASSERT_EQ(TCapturedBlock::Live(), 0) << "round " << round;
    }
    EXPECT_GT(sim::WriteCount(), 0u);
}

} // namespace
