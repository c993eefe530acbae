// The host's stand-in for kernel events, which the timer's tests rely on:
// Windows' answers to waits on one object and on several, and no kindness to
// a handle used after it was closed.
#include "HostFaults.h"
#include "HostObjects.h"
#include "WinApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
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

// A wait on several objects ends for the first signalled one in array order,
// and only that one is reset; the others stay as they were.
TEST(HostEvent, AWaitOnSeveralAnswersForTheFirstSignalledAndTakesOnlyThat) {
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE tick = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const HANDLE both[] = {stop, tick};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(tick);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT) << "the tick was taken";
    SetEvent(tick);
    SetEvent(stop);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0) << "manual reset stays set";
    EXPECT_EQ(WaitForSingleObject(tick, 0), WAIT_OBJECT_0) << "the tick stayed pending";
    CloseHandle(stop);
    CloseHandle(tick);
}

TEST(HostEvent, AWaitOnSeveralWakesForAnyOfThem) {
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE tick = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const HANDLE both[] = {stop, tick};
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] { result = WaitForMultipleObjects(2, both, FALSE, INFINITE); });
    SetEvent(stop);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    CloseHandle(stop);
    CloseHandle(tick);
}

TEST(HostEvent, WaitsThatWindowsRefusesFail) {
    HANDLE event = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    const HANDLE twice[] = {event, event};
    const HANDLE withNull[] = {event, nullptr};
    HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
    std::fill(std::begin(many), std::end(many), event);
    EXPECT_EQ(WaitForMultipleObjects(0, twice, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, many, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(2, withNull, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(1, nullptr, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "no refused wait took the event";
    CloseHandle(event);
}

TEST(HostEvent, OpenHandlesAreCounted) {
    const int before = HostOpenHandles();
    HANDLE first = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE second = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(HostOpenHandles(), before + 2);
    CloseHandle(first);
    EXPECT_EQ(HostOpenHandles(), before + 1);
    CloseHandle(second);
    EXPECT_EQ(HostOpenHandles(), before);
    HostFailCreateEvent(1);
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, nullptr), nullptr);
    EXPECT_EQ(HostOpenHandles(), before);
}

// On Windows a closed handle's value may already name another object, which
// the call would then change or close; the stand-in stops the test instead.
TEST(HostEventDeathTest, AHandleUsedAfterItWasClosedStopsTheTest) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HANDLE closed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    CloseHandle(closed);
    EXPECT_DEATH(SetEvent(closed), "not open");
    EXPECT_DEATH(WaitForSingleObject(closed, 0), "not open");
    EXPECT_DEATH(CloseHandle(closed), "not open");
}

} // namespace
