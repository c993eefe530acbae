// The host's stand-in for the multimedia timer, which the timer's tests rely
// on: periodic callbacks on another thread, and a kill that waits for them.
#include "HostFaults.h"
#include "WinApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr UINT kLongDelay = 1000;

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

TEST(HostTimer, CallsBackPeriodicallyOnAnotherThreadUntilKilled) {
    Probe probe;
    UINT id = timeSetEvent(2, 1, ProbeCallback, reinterpret_cast<DWORD_PTR>(&probe), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(WaitFor(probe.calls, 5));
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_NOERROR);
    EXPECT_TRUE(probe.onOtherThread);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(HostTimer, KillReturnsOnlyWhenTheCallbackHasFinished) {
    Probe probe;
    probe.runTime = 30ms;
    UINT id = timeSetEvent(1, 1, ProbeCallback, reinterpret_cast<DWORD_PTR>(&probe), TIME_PERIODIC);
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

TEST(HostTimer, CallbackMayKillItsOwnTimer) {
    Probe probe;
    probe.killsItsTimer = true;
    UINT id = timeSetEvent(1, 1, ProbeCallback, reinterpret_cast<DWORD_PTR>(&probe), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(WaitFor(probe.calls, 1));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(HostTimer, IdsAreDistinctAndNeverZero) {
    Probe probe;
    auto user = reinterpret_cast<DWORD_PTR>(&probe);
    UINT first = timeSetEvent(kLongDelay, 1, ProbeCallback, user, TIME_PERIODIC);
    UINT second = timeSetEvent(kLongDelay, 1, ProbeCallback, user, TIME_PERIODIC);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    timeKillEvent(first);
    timeKillEvent(second);
}

TEST(HostTimer, RefusedRequestsReturnZero) {
    Probe probe;
    auto user = reinterpret_cast<DWORD_PTR>(&probe);
    EXPECT_EQ(timeSetEvent(0, 1, ProbeCallback, user, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(5, 1, nullptr, user, TIME_PERIODIC), 0u);
    HostFailTimeSetEvent(1);
    EXPECT_EQ(timeSetEvent(5, 1, ProbeCallback, user, TIME_PERIODIC), 0u);
    UINT id = timeSetEvent(5, 1, ProbeCallback, user, TIME_PERIODIC);
    EXPECT_NE(id, 0u);
    timeKillEvent(id);
}

} // namespace
