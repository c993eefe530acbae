// TRestoredPlace: where a top-level window is on the screen, and for a
// minimised one where restoring it puts it, read and changed in screen
// coordinates either way. The one place that knows how a minimised window's
// place is kept.
//
// Windows keeps the restored place of a top-level window that is not a tool
// window (its placement) in workspace coordinates, which take into account
// the taskbar and the bars docked on the monitor that holds that place: they
// differ from the screen's where such a bar sits at that monitor's top or
// left; a place is measured on the monitor that holds it. Wine 8 measures it
// from the screen's corner whatever the work area.
// So where it is measured from (the origin) is read off a window made for the
// purpose, hidden, on the same monitor, whose placement is where it is: a
// top-level popup like a form. It is read once for each monitor and work
// area, and again when either changes (the taskbar moved, the monitors
// rearranged).
#pragma once

#include "WinApi.h"

#include <vector>

class TRestoredPlace {
public:
    // The window's rectangle on the screen; for a minimised window, where
    // restoring it puts it.
    RECT Of(HWND window);

    // Moves and sizes the window to the rectangle; for a minimised window,
    // the place restoring puts it, and the window stays minimised, hidden or
    // shown as it was.
    void Set(HWND window, const RECT& rect);

private:
    struct TOrigin {
        HMONITOR Monitor;
        RECT Area;
        RECT Work;
        POINT Origin;
    };

    // Where the placement of a window on the monitor is measured from, in
    // screen coordinates.
    POINT Origin(HMONITOR monitor);

    std::vector<TOrigin> origins_;
};
