#include "BlockCopy.h"

#include <cstdint>
#include <emmintrin.h>
#include <mmintrin.h>

namespace {

using Byte = unsigned char;

// Eight loads before eight stores: the whole 128-byte run is read before any
// of it is written, which is what keeps an overlapping copy correct.
inline void Copy128(Byte* d, const Byte* s) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 64));
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 80));
    const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 96));
    const __m128i i = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 112));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 48), e);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 64), f);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 80), g);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 96), h);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 112), i);
}

inline void Copy16(Byte* d, const Byte* s) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
}

} // namespace

void BlockCopy(void* destination, const void* source, std::int32_t count) {
    if (count <= 0)
        return;
    auto* d = static_cast<Byte*>(destination);
    const auto* s = static_cast<const Byte*>(source);
    std::size_t n = static_cast<std::size_t>(count);
    const auto dAt = reinterpret_cast<std::uintptr_t>(d);
    const auto sAt = reinterpret_cast<std::uintptr_t>(s);

    if (dAt <= sAt || dAt >= sAt + n) {
        // The destination starts before the source (or apart from it): going
        // forwards never overwrites source bytes not yet read.
        for (; n >= 128; n -= 128, d += 128, s += 128)
            Copy128(d, s);
        for (; n >= 16; n -= 16, d += 16, s += 16)
            Copy16(d, s);
        for (; n > 0; --n)
            *d++ = *s++;
    } else {
        // The destination starts inside the source: copy from the ends.
        d += n;
        s += n;
        for (; n >= 128; n -= 128) {
            d -= 128;
            s -= 128;
            Copy128(d, s);
        }
        for (; n >= 16; n -= 16) {
            d -= 16;
            s -= 16;
            Copy16(d, s);
        }
        for (; n > 0; --n)
            *--d = *--s;
    }
}

void ClearMmxState() {
    _mm_empty();
}
