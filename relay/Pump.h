// The pump: drains the captured-block queue, lets through the blocks whose
// peak reaches the gate, and plays them. The pump timer runs it every 5 ms on
// its worker thread.
#pragma once

#include <cstdint>

// The largest sample value, 0 when every sample is 0 or negative: only the
// positive half of the waveform counts, both channels together.
int MaxSample(const std::int16_t* samples, std::int32_t count);

void RunPump();
