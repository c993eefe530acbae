// From Windows 11 on, a process whose windows are "fully occluded,
// minimized, or otherwise invisible or inaudible to the end user" is not
// promised a finer timer resolution than the system's default, about
// 15.6 ms, however fine a resolution it asks for (timeBeginPeriod's page).
// Ostrelle's window is hidden in the notification area, and while the gate
// holds silence back it plays nothing: its 5 ms pump could tick every
// 15.6 ms, three blocks at a time. The process opts out of that throttling
// for itself, as the documentation of timeBeginPeriod describes.
#pragma once

// Asks the system to keep honouring the process's timer-resolution requests
// while its windows are hidden. The call came with Windows 8 and is looked
// up at run time; before Windows 11 it refuses the request. Either way the
// program goes on as it would without: the answer, whether the system took
// the request, only tells.
bool KeepTimerResolutionWhileHidden() noexcept;
