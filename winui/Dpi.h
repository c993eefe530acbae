// Screen density as the system tells it: a window's, the system's, and the
// sizes of the system's own parts at a density.
#pragma once

#include "Scale.h"
#include "WinApi.h"

// Sent by Windows 8.1 and later to a window that has moved to a monitor of
// another density, whatever the Windows the program was built for.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

// Sent by Windows 10 1703 and later before WM_DPICHANGED, asking for the size
// the window will take at the new density; only to a window that is
// per-monitor aware in its second version (per-monitor v2), as the program's
// manifest asks.
#ifndef WM_GETDPISCALEDSIZE
#define WM_GETDPISCALEDSIZE 0x02E4
#endif

// The density a window is shown at: its monitor's with per-monitor awareness,
// the system's otherwise (and before Windows 8.1, which know only that).
int WindowDpi(HWND window);

// The density the system draws its own parts at, the notification area
// among them, whatever monitor a window of the program is on.
int SystemDpi();

// A size of the system's own parts (a GetSystemMetrics index such as
// SM_CXVSCROLL) at the given density: the system's own answer for that
// density on Windows 10 1607 and later, the size at the system's density
// before.
int SystemMetricForDpi(int index, int dpi);

// The side of a small icon (SM_CXSMICON), such as the notification area's,
// at the given density, as SystemMetricForDpi tells it.
int SmallIconSize(int dpi);

// Widens the client rectangle to the window rectangle that holds it with the
// given style at the given density; false, leaving it as it was, before
// Windows 10 1607, which cannot tell (and sends no WM_GETDPISCALEDSIZE).
bool AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi);
