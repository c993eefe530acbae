// Waiting for a driver to let go of its buffers before a device is closed.
//
// A reset hands every buffer back, but a driver may let go of the one it is
// playing or filling a moment after the reset has returned, and a device
// cannot be closed while it holds one (the close answers
// WAVERR_STILLPLAYING). A buffer is a few milliseconds of sound: a driver
// that still holds one after a second never will.
#pragma once

#include <chrono>
#include <thread>

inline constexpr auto BufferReleaseBound = std::chrono::seconds(1);
inline constexpr auto BufferReleaseStep = std::chrono::milliseconds(10);

// Calls unprepareAll, which answers whether every buffer is unprepared now,
// until it does or the bound has passed; answers its last answer.
template <typename UnprepareAll> bool UnprepareWithinBound(UnprepareAll unprepareAll) {
    const auto giveUp = std::chrono::steady_clock::now() + BufferReleaseBound;
    while (!unprepareAll()) {
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(BufferReleaseStep);
    }
    return true;
}
