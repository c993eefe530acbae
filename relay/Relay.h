// Starting and stopping the relay as one unit. The pump timer (RunPump every
// 5 ms) runs only while there is something to pump: StartRelay enables it
// once capture is open, before recording starts, and StopRelay disables it
// before capture is stopped and closed, so the queue is never cleared while
// the pump is taking from it. With no device chosen, or one that does not
// open, no timer wakes the process 200 times a second for nothing.
#pragma once

#include "HiResTim.h"

#include <string>

// Opens playback on the named device in the format of AudioFormats[formatRow]
// and, only if that succeeds, capture on the default recording device in the
// same format; only if that succeeds too, enables the pump timer and starts
// recording. A row outside the table starts nothing. When the timer cannot
// be created, EHiResTimer passes on once both devices are closed again, as
// StopRelay closes them: nothing has been recorded or played, and nothing
// stays open.
void StartRelay(THiResTimer& pumpTimer, const std::string& deviceName, int formatRow);

// Disables the pump timer, stops capture and closes it, freeing every queued
// block, and then closes playback. Called once, as the program ends.
void StopRelay(THiResTimer& pumpTimer);

// Makes `timer` the pump: `pump` (by default RunPump alone) every 5 ms with
// 5 ms accuracy.
void SetUpPumpTimer(THiResTimer& timer, TNotifyEvent pump);
void SetUpPumpTimer(THiResTimer& timer);
