// Host stand-in for critical sections: recursive, owned by the thread that
// entered them, as on Windows.
//
// It is no kinder than Windows. Entering one that was never initialised or
// was deleted, leaving one the thread does not own, and deleting one that a
// thread still owns stop the test: on Windows each corrupts the section or
// leaves its waiters hanging, unseen.
#include "HostObjects.h"
#include "HostWinApi.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

struct HostCriticalSection {
    std::recursive_mutex mutex;
    std::atomic<std::thread::id> owner{};
    int depth = 0; // changed only by the owner
};

namespace {

thread_local int entries = 0;

[[noreturn]] void Refuse(const char* call, const char* why) {
    std::fprintf(stderr, "host critical section: %s: %s\n", call, why);
    std::abort();
}

HostCriticalSection& Section(LPCRITICAL_SECTION section, const char* call) {
    if (section == nullptr || section->section == nullptr)
        Refuse(call, "a section that was never initialised, or was deleted");
    return *section->section;
}

} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    section->section = new HostCriticalSection;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    HostCriticalSection& s = Section(section, "EnterCriticalSection");
    s.mutex.lock();
    s.owner = std::this_thread::get_id();
    ++s.depth;
    ++entries;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    HostCriticalSection& s = Section(section, "LeaveCriticalSection");
    if (s.owner != std::this_thread::get_id())
        Refuse("LeaveCriticalSection", "the calling thread does not own the section");
    if (--s.depth == 0)
        s.owner = std::thread::id{};
    s.mutex.unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    HostCriticalSection& s = Section(section, "DeleteCriticalSection");
    if (s.owner != std::thread::id{})
        Refuse("DeleteCriticalSection", "a thread still owns the section");
    delete section->section;
    section->section = nullptr;
}

int HostCriticalSectionEntries() {
    return entries;
}
