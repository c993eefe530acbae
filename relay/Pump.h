// The pump: drains the captured-block queue, lets through the blocks whose
// peak reaches the gate, and plays them. The pump timer runs it every 5 ms on
// its worker thread.
#pragma once

#include <cstdint>

// The largest sample value, 0 when every sample is 0 or negative: only the
// positive half of the waveform counts, both channels together. It scans with
// SSE2 where the compiler may use SSE2 (every 64-bit build), one sample at a
// time otherwise: the 32-bit program runs on processors without SSE2 as well.
int MaxSample(const std::int16_t* samples, std::int32_t count);

// The two ways, for the tests to run both against the same cases: every
// build has the plain one, a build that may use SSE2 the SSE2 one too.
int MaxSamplePlain(const std::int16_t* samples, std::int32_t count);
#if defined(__SSE2__)
int MaxSampleSse2(const std::int16_t* samples, std::int32_t count);
#endif

void RunPump();
