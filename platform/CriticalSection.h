// A Win32 critical section, for the standard lock guards (std::lock_guard,
// std::scoped_lock). It is the lock a wave driver's callback may take: the
// wave interface's documentation lists EnterCriticalSection and
// LeaveCriticalSection among the few calls allowed there, and a critical
// section is ready once initialised, so the driver's thread never makes it.
#pragma once

#include "WinApi.h"

class TCriticalSection {
public:
    TCriticalSection() noexcept { InitializeCriticalSection(&section_); }
    ~TCriticalSection() { DeleteCriticalSection(&section_); }
    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;

    void lock() noexcept { EnterCriticalSection(&section_); }
    void unlock() noexcept { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_;
};
