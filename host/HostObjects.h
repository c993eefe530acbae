// Test-only views and controls of the host stand-ins' kernel objects: how
// many handles are open, which multimedia timers are alive and what each was
// asked for, ticks on demand, and how often a thread took a critical section. Like the fault hooks
// (HostFaults.h), only tests use them, so a leaked handle or timer, or a tick served twice, fails a
// test instead of passing unseen.
#pragma once

#include "HostWinApi.h"

#include <vector>

// How many times the calling thread has entered a critical section.
int HostCriticalSectionEntries();

// Handles created and not yet closed, of every kind.
int HostOpenHandles();

// Open objects that a wait would find signalled now (events that are set).
int HostSignalledObjects();

// What timeSetEvent was asked for, for each timer not yet killed, oldest
// first.
struct HostTimerRequest {
    UINT delay;
    UINT resolution;
    UINT flags;
};
std::vector<HostTimerRequest> HostLiveTimers();

// While held, no timer fires by itself; each fires only when a test says so.
// Timers are not held unless a test holds them.
void HostHoldTimers(bool held);

// Has every live timer call its callback once more, on its own thread, and
// returns when each of those calls has returned; answers how many timers fired.
int HostFireTimers();
