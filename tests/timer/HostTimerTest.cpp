// The host's stand-in for the multimedia timer, which the timer's tests rely
// on: periodic callbacks on another thread; a kill that waits for them only
// when asked to, as on Windows; the refusals Windows makes; and the test-only
// views of what is alive.
#include "HostFaults.h"
#include "HostObjects.h"
#include "WinApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr UINT kLongDelay = 1000;
constexpr UINT kPeriodicSync = TIME_PERIODIC | TIME_KILL_SYNCHRONOUS;

struct Probe {
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};
    std::atomic<bool> killsItsTimer{false};
    std::chrono::milliseconds runTime{0};
    std::atomic<bool> onOtherThread{true};
    std::thread::id creator = std::this_thread::get_id();
};

void CALLBACK ProbeCallback(UINT timerId, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* probe = reinterpret_cast<Probe*>(user);
    probe->inside = true;
    if (std::this_thread::get_id() == probe->creator) {
        probe->onOtherThread = false;
    }
    std::this_thread::sleep_for(probe->runTime);
    if (probe->killsItsTimer) {
        timeKillEvent(timerId);
    }
    probe->inside = false;
    ++probe->calls;
}

bool WaitFor(const std::atomic<int>& calls, int count) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (calls < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    return calls >= count;
}

DWORD_PTR UserOf(Probe& probe) {
    return reinterpret_cast<DWORD_PTR>(&probe);
}

TEST(HostTimer, CallsBackPeriodicallyOnAnotherThreadUntilKilled) {
    Probe probe;
    UINT id = timeSetEvent(2, 1, ProbeCallback, UserOf(probe), kPeriodicSync);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(WaitFor(probe.calls, 5));
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_NOERROR);
    EXPECT_TRUE(probe.onOtherThread);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(HostTimer, ASynchronousKillReturnsOnlyWhenTheCallbackHasFinished) {
    Probe probe;
    probe.runTime = 30ms;
    UINT id = timeSetEvent(1, 1, ProbeCallback, UserOf(probe), kPeriodicSync);
    ASSERT_NE(id, 0u);
    while (!probe.inside) {
        std::this_thread::yield();
    }
    timeKillEvent(id);
    EXPECT_FALSE(probe.inside);
    int calls = probe.calls;
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(probe.calls, calls);
}

// Windows lets a callback come after a kill without TIME_KILL_SYNCHRONOUS;
// the stand-in always makes one, even when none was due for a long time.
TEST(HostTimer, WithoutASynchronousKillOneMoreCallbackComesAfterTheKill) {
    Probe probe;
    UINT id = timeSetEvent(kLongDelay, 1, ProbeCallback, UserOf(probe), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_NOERROR);
    EXPECT_TRUE(WaitFor(probe.calls, 1)) << "no callback after the kill";
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(HostTimer, CallbackMayKillItsOwnTimer) {
    Probe probe;
    probe.killsItsTimer = true;
    UINT id = timeSetEvent(1, 1, ProbeCallback, UserOf(probe), kPeriodicSync);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(WaitFor(probe.calls, 1));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(HostTimer, IdsAreDistinctAndNeverZero) {
    Probe probe;
    UINT first = timeSetEvent(kLongDelay, 1, ProbeCallback, UserOf(probe), kPeriodicSync);
    UINT second = timeSetEvent(kLongDelay, 1, ProbeCallback, UserOf(probe), kPeriodicSync);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    timeKillEvent(first);
    timeKillEvent(second);
}

struct RefusedCase {
    const char* what;
    UINT delay;
    UINT flags;
};

const RefusedCase kRefused[] = {
    {"no delay", 0, kPeriodicSync},
    {"a delay beyond the longest", 1000001, kPeriodicSync},
    {"an undocumented flag", 5, kPeriodicSync | 0x0002},
    {"another undocumented flag", 5, kPeriodicSync | 0x0200},
    {"both event kinds at once", 5, TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE},
};

TEST(HostTimer, RefusedRequestsReturnZeroAndLeaveNoTimer) {
    Probe probe;
    const auto live = HostLiveTimers().size();
    for (const RefusedCase& c : kRefused) {
        EXPECT_EQ(timeSetEvent(c.delay, 1, ProbeCallback, UserOf(probe), c.flags), 0u) << c.what;
    }
    EXPECT_EQ(timeSetEvent(5, 1, nullptr, UserOf(probe), kPeriodicSync), 0u);
    HostFailTimeSetEvent(1);
    EXPECT_EQ(timeSetEvent(5, 1, ProbeCallback, UserOf(probe), kPeriodicSync), 0u);
    EXPECT_EQ(HostLiveTimers().size(), live);

    UINT longest = timeSetEvent(1000000, 1, ProbeCallback, UserOf(probe), kPeriodicSync);
    EXPECT_NE(longest, 0u);
    timeKillEvent(longest);
    EXPECT_EQ(probe.calls, 0);
}

TEST(HostTimer, LiveTimersAreCountedWithWhatTheyAskedFor) {
    Probe probe;
    const auto before = HostLiveTimers();
    UINT first = timeSetEvent(kLongDelay, 7, ProbeCallback, UserOf(probe), kPeriodicSync);
    UINT second =
        timeSetEvent(kLongDelay + 1, 3, ProbeCallback, UserOf(probe), TIME_KILL_SYNCHRONOUS);
    auto live = HostLiveTimers();
    ASSERT_EQ(live.size(), before.size() + 2);
    EXPECT_EQ(live[before.size()].delay, kLongDelay);
    EXPECT_EQ(live[before.size()].resolution, 7u);
    EXPECT_EQ(live[before.size()].flags, kPeriodicSync);
    EXPECT_EQ(live[before.size() + 1].delay, kLongDelay + 1);
    EXPECT_EQ(live[before.size() + 1].flags, TIME_KILL_SYNCHRONOUS);
    timeKillEvent(first);
    EXPECT_EQ(HostLiveTimers().size(), before.size() + 1);
    timeKillEvent(second);
    EXPECT_EQ(HostLiveTimers().size(), before.size());
}

// A held timer fires only when fired, once each time, and the firing returns
// after the callback has.
TEST(HostTimer, HeldTimersFireOnlyWhenFired) {
    Probe probe;
    HostHoldTimers(true);
    UINT id = timeSetEvent(1, 1, ProbeCallback, UserOf(probe), kPeriodicSync);
    ASSERT_NE(id, 0u);
    for (int fired = 1; fired <= 3; ++fired) {
        EXPECT_EQ(HostFireTimers(), 1);
        EXPECT_EQ(probe.calls, fired);
    }
    std::this_thread::sleep_for(20ms); // twenty periods
    EXPECT_EQ(probe.calls, 3);
    HostHoldTimers(false);
    EXPECT_TRUE(WaitFor(probe.calls, 5)) << "released, it fires by itself again";
    timeKillEvent(id);
    EXPECT_EQ(HostFireTimers(), 0);
}

} // namespace
