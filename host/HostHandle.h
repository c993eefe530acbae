// Kernel objects of the host stand-ins. A HANDLE points at one of these, so
// CloseHandle can delete whatever kind it is and the waits can wait on any
// kind that knows how to be waited on. Every object is in the table of open
// handles (HostEvent.cpp) from its creation until CloseHandle; the state a
// wait looks at is guarded by that table's one lock.
#pragma once

#include "HostWinApi.h"

class HostHandle {
public:
    HostHandle() = default;
    HostHandle(const HostHandle&) = delete;
    HostHandle& operator=(const HostHandle&) = delete;
    virtual ~HostHandle() = default;

    // Whether the object can be waited on at all; a wait on one that cannot
    // fails.
    virtual bool Waitable() const { return false; }
    // Whether a wait on the object would end now, and what ending it does to
    // the object (an auto-reset event resets). Called under the table's lock.
    virtual bool Signalled() const { return false; }
    virtual void Satisfy() {}

    // Threads waiting on the object now, under the table's lock: closing it
    // meanwhile is a fault.
    int waiters = 0;
};

// Adds a new object to the table of open handles and returns its handle.
HANDLE HostOpenHandle(HostHandle* object);

// The object behind an open handle; stops the test, naming the call, for a
// handle that is not open (closed, or never opened).
HostHandle* HostObjectOf(HANDLE handle, const char* call);
