// THiResTimer against what the host's stand-ins let a test see: the
// multimedia timers alive and what each was asked for, the kernel handles
// open, and ticks given one at a time while the timers are held.
#include "HiResTim.h"
#include "CallLog.h"
#include "HostFaults.h"
#include "HostObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr UINT kPumpPeriod = 5;
constexpr UINT kNoTickSoon = 60000;
// Long enough for a worker to serve a tick left pending, so a run that should
// not come would.
constexpr auto kQuietWindow = 60ms;

class HeldTimerTest : public ::testing::Test {
protected:
    HeldTimerTest() {
        HostHoldTimers(true);
        timer.SetInterval(kPumpPeriod);
        timer.SetResolution(kPumpPeriod);
    }
    ~HeldTimerTest() override {
        timer.SetEnabled(false);
        HostHoldTimers(false);
        HostFailCreateEvent(0);
    }

    // One tick, then the wait until the handler has run `runs` times in all.
    bool TickAndWaitForRuns(int runs) {
        if (HostFireTimers() != 1)
            return false;
        return log.WaitForFinishedCalls(runs);
    }

    CallLog log;
    THiResTimer timer;
};

TEST_F(HeldTimerTest, EnablingTwiceMakesOneMultimediaTimerAndDisablingKillsIt) {
    const auto before = HostLiveTimers().size();
    timer.SetEnabled(true);
    timer.SetEnabled(true);
    EXPECT_EQ(HostLiveTimers().size(), before + 1);
    timer.SetEnabled(false);
    EXPECT_EQ(HostLiveTimers().size(), before);
}

struct RequestCase {
    UINT interval;
    UINT resolution;
};

void PrintTo(const RequestCase& c, std::ostream* out) {
    *out << "Interval " << c.interval << ", Resolution " << c.resolution;
}

class TimerRequestTest : public HeldTimerTest, public ::testing::WithParamInterface<RequestCase> {};

// The period and its accuracy are the multimedia timer's to keep: the timer
// asks for them as they were set, periodic, and runs the handler once for
// each tick, whatever the period. (How closely Windows keeps them is measured
// by bench/TimerBench.cpp.)
TEST_P(TimerRequestTest, AsksForItsIntervalAndResolutionAndRunsOncePerTick) {
    timer.SetInterval(GetParam().interval);
    timer.SetResolution(GetParam().resolution);
    timer.SetOnTimer(log.Handler());
    timer.SetEnabled(true);
    const auto live = HostLiveTimers();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].delay, GetParam().interval);
    EXPECT_EQ(live[0].resolution, GetParam().resolution);
    EXPECT_NE(live[0].flags & TIME_PERIODIC, 0u);
    for (int tick = 1; tick <= 5; ++tick) {
        ASSERT_TRUE(TickAndWaitForRuns(tick));
        EXPECT_EQ(log.Calls(), tick);
    }
    timer.SetEnabled(false);
    EXPECT_EQ(log.Calls(), 5);
}

INSTANTIATE_TEST_SUITE_P(Periods, TimerRequestTest,
                         ::testing::Values(RequestCase{5, 5}, RequestCase{20, 5},
                                           RequestCase{100, 100}),
                         [](const ::testing::TestParamInfo<RequestCase>& param) {
                             return "Interval" + std::to_string(param.param.interval) +
                                    "Resolution" + std::to_string(param.param.resolution);
                         });

// A tick that came while no worker served it (here the handler's exception
// had ended the worker) is served at once by the next enabling, before any
// period has passed.
TEST_F(HeldTimerTest, APendingTickIsServedAtOnceByTheNextEnabling) {
    timer.SetOnTimer(log.Handler([](int call) {
        if (call == 1)
            throw std::runtime_error("end the worker");
    }));
    timer.SetEnabled(true);
    ASSERT_TRUE(TickAndWaitForRuns(1));
    ASSERT_EQ(HostFireTimers(), 1); // no worker takes this one
    timer.SetEnabled(false);
    EXPECT_EQ(log.Calls(), 1);

    timer.SetInterval(kNoTickSoon);
    timer.SetEnabled(true);
    EXPECT_TRUE(log.WaitForCalls(2));
    timer.SetEnabled(false);
    EXPECT_EQ(log.Calls(), 2);
}

// A tick that comes while the handler runs, followed by a disable before the
// run ends: when the run ends, both the tick and the worker's stop are set,
// and the worker ends at the stop. The tick stays pending and is served at
// once by the next enabling, not by the old worker during the disable.
TEST_F(HeldTimerTest, ATickPendingAtADisableIsLeftForTheNextEnabling) {
    const int signalledBefore = HostSignalledObjects();
    std::atomic<bool> bothSet{false};
    timer.SetOnTimer(log.Handler([&](int call) {
        if (call != 1)
            return;
        // Until the tick below and the disable's stop are both set.
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (!(bothSet = HostSignalledObjects() == signalledBefore + 2) &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(1ms);
    }));
    timer.SetEnabled(true);
    ASSERT_EQ(HostFireTimers(), 1);
    ASSERT_TRUE(log.WaitForCalls(1));
    ASSERT_EQ(HostFireTimers(), 1); // comes while the first run goes on
    timer.SetEnabled(false);
    ASSERT_TRUE(bothSet) << "the run ended before the tick and the stop were both set";
    EXPECT_EQ(log.Calls(), 1) << "the old worker served the pending tick during the disable";

    timer.SetInterval(kNoTickSoon);
    timer.SetEnabled(true);
    EXPECT_TRUE(log.WaitForCalls(2)) << "the next enabling found no tick pending";
    timer.SetEnabled(false);
    EXPECT_EQ(log.Calls(), 2);
}

// Disabling leaves no wake-up behind that the next enabling could take for a
// tick, whether the worker was waiting or inside the handler when it came.
TEST_F(HeldTimerTest, DisablingLeavesNoTickBehind) {
    timer.SetOnTimer(log.Handler([](int) { std::this_thread::sleep_for(5ms); }));
    for (int cycle = 1; cycle <= 10; ++cycle) {
        timer.SetEnabled(true);
        ASSERT_EQ(HostFireTimers(), 1);
        ASSERT_TRUE(log.WaitForCalls(cycle)); // the run may still be going on
        timer.SetEnabled(false);
        EXPECT_EQ(log.FinishedCalls(), cycle);
    }
    timer.SetEnabled(true);
    std::this_thread::sleep_for(kQuietWindow);
    timer.SetEnabled(false);
    EXPECT_EQ(log.Calls(), 10);
}

TEST_F(HeldTimerTest, TheTimersKernelHandlesCloseWithIt) {
    const int before = HostOpenHandles();
    {
        THiResTimer other;
        other.SetOnTimer(log.Handler());
        EXPECT_EQ(HostOpenHandles(), before + 1) << "its tick event";
        other.SetEnabled(true);
        ASSERT_TRUE(TickAndWaitForRuns(1));
        other.SetEnabled(false);
        EXPECT_EQ(HostOpenHandles(), before + 1) << "the worker's handles outlived it";
        other.SetEnabled(true);
    }
    EXPECT_EQ(HostOpenHandles(), before);
    EXPECT_EQ(HostLiveTimers().size(), 0u);
}

// Without its own way to be woken the worker could not be stopped: enabling
// fails as for a timer that cannot be created, and leaves nothing running.
TEST_F(HeldTimerTest, AWorkerThatCannotBeMadeFailsTheEnablingAndLeavesNothing) {
    timer.SetOnTimer(log.Handler());
    const int handles = HostOpenHandles();
    HostFailCreateEvent(1);
    try {
        timer.SetEnabled(true);
        ADD_FAILURE() << "enabling raised nothing";
    } catch (const EHiResTimer& error) {
        EXPECT_STREQ(error.what(), "Unable to create a timer");
    }
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(HostLiveTimers().size(), 0u);
    EXPECT_EQ(HostOpenHandles(), handles);

    timer.SetEnabled(true);
    ASSERT_TRUE(TickAndWaitForRuns(1));
    timer.SetEnabled(false);
    EXPECT_EQ(log.Calls(), 1);
}

} // namespace
