// Starting and stopping the relay as one unit. The owner enables the pump
// timer (RunPump every 5 ms) before StartRelay, and StopRelay disables it
// before capture is stopped and closed, so the queue is never cleared while
// the pump is taking from it.
#pragma once

#include "HiResTim.h"

#include <string>

// Opens playback on the named device in the format of AudioFormats[formatRow]
// and, only if that succeeds, capture on the default recording device in the
// same format, and starts recording. A row outside the table starts nothing.
void StartRelay(const std::string& deviceName, int formatRow);

// Disables the pump timer, stops capture and closes it, freeing every queued
// block, and then closes playback. Called once, as the program ends.
void StopRelay(THiResTimer& pumpTimer);

// Makes `timer` the pump: `pump` (by default RunPump alone) every 5 ms with
// 5 ms accuracy.
void SetUpPumpTimer(THiResTimer& timer, TNotifyEvent pump);
void SetUpPumpTimer(THiResTimer& timer);
