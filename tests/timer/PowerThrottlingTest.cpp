// The process asks to keep its timer resolution while its windows are hidden
// (Windows 11's power throttling), through SetProcessInformation looked up
// at run time: the call and its masks, and that a Windows without the call
// (before Windows 8) or one that refuses the flag (before Windows 11) changes
// nothing for the pump. The host stands in for each (HostProcess.h).
#include "PowerThrottling.h"

#include "HiResTim.h"
#include "HostObjects.h"
#include "HostProcess.h"
#include "Relay.h"

#include <gtest/gtest.h>

namespace {

struct TSystemCase {
    const char* what;
    THostProcessInformation system;
    bool taken;
    std::size_t calls;
};

const TSystemCase Systems[] = {
    {"Windows 11: the request is taken", THostProcessInformation::Takes, true, 1},
    {"Windows 8 to 10: the call refuses the flag", THostProcessInformation::Refuses, false, 1},
    {"Windows Vista and 7: there is no such call", THostProcessInformation::Absent, false, 0},
};

class PowerThrottling : public testing::Test {
protected:
    void TearDown() override {
        HostSetProcessInformationAs(THostProcessInformation::Takes);
        HostForgetProcessInformationCalls();
        HostHoldTimers(false);
    }
};

TEST_F(PowerThrottling, TheProcessAsksToKeepItsTimerResolutionWhereTheSystemCan) {
    for (const TSystemCase& c : Systems) {
        SCOPED_TRACE(c.what);
        HostSetProcessInformationAs(c.system);
        HostForgetProcessInformationCalls();
        const int handles = HostOpenHandles();
        EXPECT_EQ(KeepTimerResolutionWhileHidden(), c.taken);
        EXPECT_EQ(HostOpenHandles(), handles);
        EXPECT_TRUE(HostLiveTimers().empty()) << "a timer was made in its stead";
        const auto calls = HostProcessInformationCalls();
        ASSERT_EQ(calls.size(), c.calls);
        if (calls.empty())
            continue;
        const THostProcessInformationCall& call = calls[0];
        EXPECT_EQ(call.process, GetCurrentProcess());
        EXPECT_EQ(call.informationClass, ProcessPowerThrottling);
        EXPECT_EQ(call.size, sizeof(PROCESS_POWER_THROTTLING_STATE));
        EXPECT_EQ(call.state.Version, PROCESS_POWER_THROTTLING_CURRENT_VERSION);
        // Controlled, and off: the system is not to throttle the resolution.
        EXPECT_EQ(call.state.ControlMask, PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION);
        EXPECT_EQ(call.state.StateMask, 0u);
    }
}

// Whatever the system answered, the pump's timer, set up as the program sets
// it up, asks for its 5 ms as before (held: it never fires here).
TEST_F(PowerThrottling, ThePumpTimerAsksForItsFiveMillisecondsWhateverTheAnswer) {
    HostHoldTimers(true);
    for (const TSystemCase& c : Systems) {
        SCOPED_TRACE(c.what);
        HostSetProcessInformationAs(c.system);
        KeepTimerResolutionWhileHidden();
        THiResTimer timer;
        SetUpPumpTimer(timer);
        timer.SetEnabled(true);
        const auto live = HostLiveTimers();
        ASSERT_EQ(live.size(), 1u);
        EXPECT_EQ(live[0].delay, 5u);
        EXPECT_EQ(live[0].resolution, 5u);
        timer.SetEnabled(false);
        EXPECT_TRUE(HostLiveTimers().empty());
    }
}

} // namespace
