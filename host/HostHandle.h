// Kernel objects of the host stand-ins. A HANDLE points at one of these, so
// CloseHandle can delete whatever kind it is and WaitForSingleObject can wait
// on any kind that knows how to be waited on.
#pragma once

#include "HostWinApi.h"

class HostHandle {
public:
    HostHandle() = default;
    HostHandle(const HostHandle&) = delete;
    HostHandle& operator=(const HostHandle&) = delete;
    virtual ~HostHandle() = default;

    // Waits until the object is signalled or the time runs out; answers as
    // WaitForSingleObject does. Kinds that cannot be waited on fail.
    virtual DWORD Wait(DWORD milliseconds) {
        static_cast<void>(milliseconds);
        return WAIT_FAILED;
    }
};
