// THiResTimer when its kernel objects cannot be made, reached through the host
// stand-ins' fault hooks.
#include "HiResTim.h"
#include "CallLog.h"
#include "HostFaults.h"
#include "HostObjects.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

constexpr UINT kPumpPeriod = 5;
constexpr UINT kNoTickSoon = 60000;
constexpr auto kQuietWindow = 100ms;

// The message of the EHiResTimer that enabling raises, or "" if it raises none.
std::string EnablingError(THiResTimer& timer) {
    try {
        timer.SetEnabled(true);
    } catch (const EHiResTimer& error) {
        return error.what();
    }
    return "";
}

class HiResTimerFaultTest : public ::testing::Test {
protected:
    HiResTimerFaultTest() {
        timer.SetInterval(kPumpPeriod);
        timer.SetResolution(kPumpPeriod);
    }
    ~HiResTimerFaultTest() override {
        timer.SetEnabled(false);
        HostHoldTimers(false);
        HostFailTimeSetEvent(0);
        HostFailCreateEvent(0);
    }

    CallLog log;
    THiResTimer timer;
};

// A worker left from the failed enabling would find the tick that an earlier
// run left pending and call the handler; the later successful enabling shows
// that the tick was there all along.
TEST_F(HiResTimerFaultTest, FailedTimerCreationRaisesAndNoHandlerRunsEvenWithATickPending) {
    HostHoldTimers(true);
    timer.SetOnTimer(log.Handler([](int call) {
        if (call == 1) {
            throw std::runtime_error("end the worker, so the next tick stays pending");
        }
    }));
    timer.SetEnabled(true);
    ASSERT_EQ(HostFireTimers(), 1);
    ASSERT_TRUE(log.WaitForFinishedCalls(1));
    ASSERT_EQ(HostFireTimers(), 1);
    timer.SetEnabled(false);

    HostFailTimeSetEvent(1);
    EXPECT_EQ(EnablingError(timer), "Unable to create a timer");
    EXPECT_FALSE(timer.Enabled());
    std::this_thread::sleep_for(kQuietWindow);
    EXPECT_EQ(log.Calls(), 1);

    timer.SetInterval(kNoTickSoon);
    timer.SetEnabled(true);
    EXPECT_TRUE(log.WaitForCalls(2));
    timer.SetEnabled(false);
}

TEST_F(HiResTimerFaultTest, AfterAFailedEnablingOneWorkerServesTheTimer) {
    timer.SetOnTimer(log.Handler([](int) { std::this_thread::sleep_for(1ms); }));
    HostFailTimeSetEvent(2);
    EXPECT_EQ(EnablingError(timer), "Unable to create a timer");
    EXPECT_EQ(EnablingError(timer), "Unable to create a timer");
    EXPECT_FALSE(timer.Enabled());

    EXPECT_EQ(EnablingError(timer), "");
    EXPECT_TRUE(timer.Enabled());
    ASSERT_TRUE(log.WaitForCalls(20));
    timer.SetEnabled(false);
    EXPECT_EQ(log.Workers().size(), 1u);
    EXPECT_EQ(log.MaxOverlap(), 1);
}

TEST(HiResTimerWithoutTickEvent, EnablingRaisesAndTheHandlerNeverRuns) {
    CallLog log;
    HostFailCreateEvent(1);
    THiResTimer timer;
    HostFailCreateEvent(0);
    timer.SetInterval(kPumpPeriod);
    timer.SetOnTimer(log.Handler());

    EXPECT_EQ(EnablingError(timer), "Unable to create a timer");
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(EnablingError(timer), "Unable to create a timer");
    std::this_thread::sleep_for(kQuietWindow);
    EXPECT_EQ(log.Calls(), 0);
}

} // namespace
