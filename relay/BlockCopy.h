// The byte copy that fills a playback slot: SSE2, unaligned 16-byte moves,
// safe for overlapping ranges in either direction.
#pragma once

#include <cstdint>

void BlockCopy(void* destination, const void* source, std::int32_t count);

// Clears the processor's MMX state (EMMS), so x87 code after a copy that used
// MMX registers finds its register stack intact.
void ClearMmxState();
