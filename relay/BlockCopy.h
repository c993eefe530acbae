// The byte copy that fills a playback slot, safe for overlapping ranges in
// either direction. It moves runs of 128 and 16 bytes, each run read whole
// before any of it is written, then single bytes.
#pragma once

#include <cstdint>

// SSE2 unaligned 16-byte moves where the compiler may use SSE2 (every 64-bit
// build), plain integer moves otherwise: the 32-bit program runs on
// processors without SSE2 as well.
void BlockCopy(void* destination, const void* source, std::int32_t count);

// The two ways, for the tests to run both against the same cases: every
// build has the plain one, a build that may use SSE2 the SSE2 one too.
void BlockCopyPlain(void* destination, const void* source, std::int32_t count);
#if defined(__SSE2__)
void BlockCopySse2(void* destination, const void* source, std::int32_t count);
#endif

// Clears the processor's MMX state (EMMS), so x87 code after a copy that used
// MMX registers finds its register stack intact. Where the compiler may not
// use MMX, no copy touched those registers, and it does nothing: EMMS itself
// would stop the program on a processor without MMX.
void ClearMmxState();
