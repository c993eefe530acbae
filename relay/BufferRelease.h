// Waiting for a driver to let go of its buffers before a device is closed.
//
// A reset hands every buffer back, but a driver may let go of the one it is
// playing or filling a moment after the reset has returned, and a device
// cannot be closed while it holds one (the close answers
// WAVERR_STILLPLAYING). A buffer is a few milliseconds of sound: a driver
// that still holds one after a second never will.
#pragma once

#include "WinApi.h"

#include <chrono>
#include <thread>

inline constexpr auto BufferReleaseBound = std::chrono::seconds(1);
inline constexpr auto BufferReleaseStep = std::chrono::milliseconds(10);

// Unprepares the first `count` headers with `unprepare` (the direction's
// unprepare call for one header), again and again while the driver still
// holds one (WAVERR_STILLPLAYING), until none is held or the bound has
// passed; answers whether every one was let go. A header already unprepared
// is passed over by the call.
template <typename Unprepare>
bool UnprepareWithinBound(WAVEHDR* headers, int count, Unprepare unprepare) {
    const auto giveUp = std::chrono::steady_clock::now() + BufferReleaseBound;
    for (;;) {
        bool all = true;
        for (int i = 0; i < count; ++i) {
            if (unprepare(headers[i]) == WAVERR_STILLPLAYING)
                all = false;
        }
        if (all)
            return true;
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(BufferReleaseStep);
    }
}
