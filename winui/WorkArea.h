// Keeping a window where it can be seen and reached: on a monitor, inside
// the part of it that the taskbar and docked bars leave free (its work area).
#pragma once

#include "WinApi.h"

// The top-left corner that puts the rectangle wholly inside the area, moved
// as little as possible. A rectangle wider or taller than the area goes to
// the area's left or top edge, so the title bar and the start of the
// contents stay in reach.
POINT PlacedInside(const RECT& rect, const RECT& area);

// Whether any part of the window lies on a monitor.
bool IsOnAMonitor(HWND window);

// Moves the window just far enough to lie wholly inside the work area of the
// monitor it is on (the one holding most of it), or of the nearest monitor
// when it is on none; again at its new size when the move changed its
// density.
void KeepInsideWorkArea(HWND window);
