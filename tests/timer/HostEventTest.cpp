// The host's stand-in for kernel events, which the timer's tests rely on.
#include "HostFaults.h"
#include "WinApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct EventCase {
    const char* name;
    BOOL manualReset;
    BOOL initialState;
    bool setFirst;
    DWORD firstWait;
    DWORD secondWait;
};

const EventCase kEventCases[] = {
    {"auto reset, not signalled", FALSE, FALSE, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
    {"auto reset, made signalled", FALSE, TRUE, false, WAIT_OBJECT_0, WAIT_TIMEOUT},
    {"auto reset, set", FALSE, FALSE, true, WAIT_OBJECT_0, WAIT_TIMEOUT},
    {"manual reset, made signalled", TRUE, TRUE, false, WAIT_OBJECT_0, WAIT_OBJECT_0},
    {"manual reset, set", TRUE, FALSE, true, WAIT_OBJECT_0, WAIT_OBJECT_0},
};

TEST(HostEvent, WaitsAnswerByResetKindAndState) {
    for (const EventCase& c : kEventCases) {
        SCOPED_TRACE(c.name);
        HANDLE event = CreateEventA(nullptr, c.manualReset, c.initialState, nullptr);
        ASSERT_NE(event, nullptr);
        if (c.setFirst) {
            EXPECT_TRUE(SetEvent(event));
            EXPECT_TRUE(SetEvent(event));
        }
        EXPECT_EQ(WaitForSingleObject(event, 0), c.firstWait);
        EXPECT_EQ(WaitForSingleObject(event, 10), c.secondWait);
        EXPECT_TRUE(ResetEvent(event));
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        EXPECT_TRUE(CloseHandle(event));
    }
}

TEST(HostEvent, SettingReleasesAWaiterOnAnotherThread) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] { result = WaitForSingleObject(event, INFINITE); });
    SetEvent(event);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(HostEvent, RefusedRequestsFail) {
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "named"), nullptr);
    HostFailCreateEvent(1);
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, nullptr), nullptr);
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_NE(event, nullptr);
    CloseHandle(event);
    EXPECT_FALSE(SetEvent(nullptr));
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(nullptr));
}

} // namespace
