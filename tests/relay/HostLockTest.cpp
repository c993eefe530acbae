// The host's critical section is as strict as Windows': recursive for its
// owner, and a fault, not a quiet success, when used uninitialised, left by
// a thread that does not own it, or deleted while owned.
#include "CriticalSection.h"
#include "HostObjects.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace {

TEST(HostCriticalSection, ItsOwnerMayEnterItAgainAndOthersWait) {
    TCriticalSection section;
    const int before = HostCriticalSectionEntries();
    section.lock();
    section.lock();
    EXPECT_EQ(HostCriticalSectionEntries(), before + 2);
    bool entered = false;
    std::thread other([&] {
        std::lock_guard held(section);
        entered = true;
    });
    section.unlock();
    section.unlock();
    other.join();
    EXPECT_TRUE(entered);
}

TEST(HostCriticalSectionDeathTest, MisuseStopsTheTest) {
    EXPECT_DEATH(
        {
            CRITICAL_SECTION never{};
            EnterCriticalSection(&never);
        },
        "never initialised");
    EXPECT_DEATH(
        {
            TCriticalSection section;
            section.lock();
            std::thread([&] { section.unlock(); }).join();
        },
        "does not own");
    EXPECT_DEATH(
        {
            CRITICAL_SECTION held{};
            InitializeCriticalSection(&held);
            EnterCriticalSection(&held);
            DeleteCriticalSection(&held);
        },
        "still owns");
}

} // namespace
