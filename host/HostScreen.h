// Controls of the host stand-in for top-level windows and monitors
// (HostWindows.cpp): tests lay out the monitors and their work areas, and
// count the windows made.
#pragma once

#include "HostWinApi.h"

#include <vector>

namespace screen {

struct Monitor {
    RECT area;
    RECT work; // what the taskbar and docked bars leave free
};

// Destroys every window and sets the monitors, the first the main one; with
// none given, one monitor of 1280 x 1024 whose work area is all of it.
void Reset(const std::vector<Monitor>& monitors = {});

// Changes a monitor's work area, as moving the taskbar does.
void SetWorkArea(std::size_t monitor, const RECT& work);

// Windows made since Reset, destroyed ones included.
int WindowsMade();

// The next `count` calls of CreateWindowExA fail, as they do on Windows when
// the desktop's heap is used up.
void FailWindowCreation(int count);

// The next `count` calls of GetMonitorInfoA fail, as they do for a monitor
// unplugged after its handle was taken.
void FailMonitorInfo(int count);

} // namespace screen
