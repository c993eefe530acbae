// Test-only fault injection for the host stand-ins: lets tests reach the
// failure paths that a real system takes only under exhaustion.
#pragma once

#include <atomic>

// The next `count` calls of timeSetEvent fail (return 0).
void HostFailTimeSetEvent(int count);

// The next `count` calls of CreateEventA fail (return a null handle).
void HostFailCreateEvent(int count);

// For the stand-ins: uses up one pending fault, if any is left.
inline bool HostTakeFault(std::atomic<int>& pending) {
    int left = pending.load();
    while (left > 0) {
        if (pending.compare_exchange_weak(left, left - 1)) {
            return true;
        }
    }
    return false;
}
