// THiResTimer against the multimedia timer: the host's stand-in natively, the
// system's own under Wine. How often it runs is measured by the benchmarks
// (bench/TimerBench.cpp), not asserted here; the host's tests check what it
// asks the multimedia timer for, and one run per tick (HiResTimHostTest.cpp).
#include "HiResTim.h"
#include "CallLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

constexpr UINT kPumpPeriod = 5; // the program's pump runs every 5 ms
constexpr UINT kNoTickSoon = 60000;

// Long enough for several periods, so a call that should not come would.
constexpr auto kQuietWindow = 60ms;

class HiResTimerTest : public ::testing::Test {
protected:
    HiResTimerTest() {
        timer.SetInterval(kPumpPeriod);
        timer.SetResolution(kPumpPeriod);
    }

    // Declared before the timer, so it outlives every handler run.
    CallLog log;
    THiResTimer timer;
};

TEST(HiResTimerDefaults, NewTimerIsDisabledWithPeriodAndResolutionOf100) {
    THiResTimer timer;
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 100u);
    EXPECT_EQ(timer.Resolution(), 100u);
    EXPECT_FALSE(timer.OnTimer());
}

TEST_F(HiResTimerTest, HandlerRunsOnAWorkerThreadWithTheTimerAsSender) {
    timer.SetOnTimer(log.Handler());
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.Enabled());
    ASSERT_TRUE(log.WaitForCalls(5));
    timer.SetEnabled(false);

    EXPECT_FALSE(timer.Enabled());
    EXPECT_TRUE(log.AllOnOtherThreadThan(std::this_thread::get_id()));
    EXPECT_EQ(log.Senders(), std::set<void*>{&timer});
    EXPECT_EQ(log.Workers().size(), 1u);
}

// Ticks that arrive during a 20 ms run collapse into one: the handler runs
// again at once, and when it becomes quick again no backlog of the missed
// periods follows.
TEST_F(HiResTimerTest, SlowHandlerIsCalledAgainAtOnceWithoutMakingUpMissedPeriods) {
    constexpr int kSlowCalls = 10;
    timer.SetOnTimer(log.Handler([](int call) {
        if (call <= kSlowCalls) {
            std::this_thread::sleep_for(20ms);
        }
    }));
    timer.SetEnabled(true);
    ASSERT_TRUE(log.WaitForFinishedCalls(kSlowCalls));
    auto quickFrom = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(100ms);
    timer.SetEnabled(false);
    auto quickUntil = std::chrono::steady_clock::now();

    // About 40 periods passed during the slow runs; made up, they would come
    // here on top of the periods of this window. Some slack for scheduling.
    auto periods = (quickUntil - quickFrom) / std::chrono::milliseconds(kPumpPeriod);
    EXPECT_LE(log.CallsSince(quickFrom), periods + 6);
    EXPECT_EQ(log.MaxOverlap(), 1);
}

// A run that outlasts two periods leaves a tick pending, and the next run
// starts as soon as it returns, not at the next tick (a period this long makes
// the difference far larger than any scheduling delay).
TEST_F(HiResTimerTest, AfterASlowRunTheNextStartsAtOnce) {
    constexpr UINT kPeriod = 200;
    constexpr int kSlowCalls = 3;
    using Clock = std::chrono::steady_clock;
    std::mutex mutex;
    std::vector<Clock::time_point> starts, ends;
    timer.SetInterval(kPeriod);
    timer.SetOnTimer(log.Handler([&](int call) {
        const auto start = Clock::now();
        if (call <= kSlowCalls)
            std::this_thread::sleep_for(std::chrono::milliseconds(kPeriod * 21 / 10));
        std::lock_guard lock(mutex);
        starts.push_back(start);
        ends.push_back(Clock::now());
    }));
    timer.SetEnabled(true);
    ASSERT_TRUE(log.WaitForFinishedCalls(kSlowCalls + 1));
    timer.SetEnabled(false);

    std::lock_guard lock(mutex);
    for (int i = 0; i < kSlowCalls; ++i) {
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(
            starts[static_cast<std::size_t>(i) + 1] - ends[static_cast<std::size_t>(i)]);
        EXPECT_LT(gap.count(), kPeriod / 2) << "after slow run " << i + 1;
    }
}

TEST_F(HiResTimerTest, EnablingTwiceKeepsOneWorker) {
    timer.SetOnTimer(log.Handler([](int) { std::this_thread::sleep_for(1ms); }));
    timer.SetEnabled(true);
    timer.SetEnabled(true);
    ASSERT_TRUE(log.WaitForCalls(20));
    timer.SetEnabled(false);

    EXPECT_EQ(log.Workers().size(), 1u);
    EXPECT_EQ(log.MaxOverlap(), 1);
}

// The worker must never run the handler without a tick: not when disabling
// wakes it, and not at the next enabling for a wake-up the disabling left
// behind. No tick comes within a minute, so no run is right; the last
// enabling stays on for a while, so a wake-up left over would be served.
TEST_F(HiResTimerTest, EnablingAndDisablingWithoutATickNeverRunsTheHandler) {
    timer.SetInterval(kNoTickSoon);
    timer.SetOnTimer(log.Handler());
    for (int cycle = 0; cycle < 20; ++cycle) {
        timer.SetEnabled(true);
        timer.SetEnabled(false);
    }
    timer.SetEnabled(true);
    std::this_thread::sleep_for(kQuietWindow);
    timer.SetEnabled(false);
    EXPECT_EQ(log.Calls(), 0);
}

TEST_F(HiResTimerTest, DisablingThenEnablingStartsAFreshWorker) {
    timer.SetOnTimer(log.Handler());
    timer.SetEnabled(true);
    ASSERT_TRUE(log.WaitForCalls(3));
    timer.SetEnabled(false);
    std::set<int> first = log.Workers();
    ASSERT_EQ(first.size(), 1u);

    timer.SetEnabled(true);
    ASSERT_TRUE(log.WaitUntil([&] { return log.Workers().size() == 2; }));
    timer.SetEnabled(false);
    EXPECT_EQ(log.Workers().size(), 2u);
}

// The program's pump holds the block queue's lock while it runs; once the
// pump timer is disabled, the caller must find the lock free and the pump
// idle for good. A quick handler is mostly caught waiting, a slow one inside.
TEST_F(HiResTimerTest, DisablingWaitsForTheRunningHandlerAndNoCallFollows) {
    for (auto runTime : {0ms, 30ms}) {
        SCOPED_TRACE(runTime.count());
        std::mutex queueLock;
        std::atomic<bool> inside{false};
        std::atomic<int> startedAfterDisabling{0};
        std::atomic<bool> disabled{false};
        CallLog runs;
        timer.SetOnTimer(runs.Handler([&](int) {
            std::lock_guard lock(queueLock);
            if (disabled) {
                ++startedAfterDisabling;
            }
            inside = true;
            std::this_thread::sleep_for(runTime);
            inside = false;
        }));
        timer.SetEnabled(true);
        ASSERT_TRUE(runs.WaitForCalls(3));
        timer.SetEnabled(false);
        disabled = true;

        EXPECT_FALSE(inside);
        std::unique_lock lock(queueLock, std::try_to_lock);
        EXPECT_TRUE(lock.owns_lock());
        lock.unlock();
        int calls = runs.Calls();
        std::this_thread::sleep_for(kQuietWindow);
        EXPECT_EQ(runs.Calls(), calls);
        EXPECT_EQ(startedAfterDisabling, 0);
        timer.SetOnTimer(nullptr);
    }
}

TEST_F(HiResTimerTest, ExceptionFromHandlerEndsCallsButTimerStaysEnabled) {
    timer.SetOnTimer(log.Handler([](int call) {
        if (call == 3) {
            throw std::runtime_error("handler failed");
        }
    }));
    timer.SetEnabled(true);
    ASSERT_TRUE(log.WaitForFinishedCalls(3));
    std::this_thread::sleep_for(kQuietWindow);
    EXPECT_EQ(log.Calls(), 3);
    EXPECT_TRUE(timer.Enabled());

    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Enabled());
    timer.SetEnabled(true);
    EXPECT_TRUE(log.WaitForCalls(6));
    timer.SetEnabled(false);
    EXPECT_EQ(log.Workers().size(), 2u);
}

TEST_F(HiResTimerTest, HandlerCanBeReplacedWhileRunning) {
    CallLog other;
    timer.SetOnTimer(log.Handler());
    timer.SetEnabled(true);
    ASSERT_TRUE(log.WaitForCalls(3));
    timer.SetOnTimer(other.Handler());
    ASSERT_TRUE(other.WaitForCalls(1));
    int oldCalls = log.Calls();
    ASSERT_TRUE(other.WaitForCalls(4));
    timer.SetEnabled(false);
    EXPECT_EQ(log.Calls(), oldCalls);
}

TEST_F(HiResTimerTest, DestroyingARunningTimerStopsIt) {
    CallLog runs;
    auto running = std::make_unique<THiResTimer>();
    running->SetInterval(kPumpPeriod);
    running->SetOnTimer(runs.Handler([](int) { std::this_thread::sleep_for(2ms); }));
    running->SetEnabled(true);
    ASSERT_TRUE(runs.WaitForCalls(3));
    running.reset();

    int calls = runs.Calls();
    EXPECT_EQ(runs.FinishedCalls(), calls);
    std::this_thread::sleep_for(kQuietWindow);
    EXPECT_EQ(runs.Calls(), calls);
}

} // namespace
