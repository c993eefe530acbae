#include "BlockCopy.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__MMX__)
#include <mmintrin.h>
#endif

namespace {

using Byte = unsigned char;

// Sixteen bytes held in integer registers (or on the stack): what a
// processor without SSE2 moves.
struct PlainRun {
    std::uint32_t words[4];
    static PlainRun Load(const Byte* s) {
        PlainRun run;
        std::memcpy(run.words, s, sizeof run.words);
        return run;
    }
    void Store(Byte* d) const { std::memcpy(d, words, sizeof words); }
};

#if defined(__SSE2__)
struct Sse2Run {
    __m128i bytes;
    static Sse2Run Load(const Byte* s) {
        return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))};
    }
    void Store(Byte* d) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(d), bytes); }
};
#endif

// Eight loads before eight stores: the whole 128-byte run is read before any
// of it is written, which is what keeps an overlapping copy correct.
template <class Run> inline void Copy128(Byte* d, const Byte* s) {
    const Run a = Run::Load(s);
    const Run b = Run::Load(s + 16);
    const Run c = Run::Load(s + 32);
    const Run e = Run::Load(s + 48);
    const Run f = Run::Load(s + 64);
    const Run g = Run::Load(s + 80);
    const Run h = Run::Load(s + 96);
    const Run i = Run::Load(s + 112);
    a.Store(d);
    b.Store(d + 16);
    c.Store(d + 32);
    e.Store(d + 48);
    f.Store(d + 64);
    g.Store(d + 80);
    h.Store(d + 96);
    i.Store(d + 112);
}

template <class Run> void CopyRuns(void* destination, const void* source, std::int32_t count) {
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
            Copy128<Run>(d, s);
        for (; n >= 16; n -= 16, d += 16, s += 16)
            Run::Load(s).Store(d);
        for (; n > 0; --n)
            *d++ = *s++;
    } else {
        // The destination starts inside the source: copy from the ends.
        d += n;
        s += n;
        for (; n >= 128; n -= 128) {
            d -= 128;
            s -= 128;
            Copy128<Run>(d, s);
        }
        for (; n >= 16; n -= 16) {
            d -= 16;
            s -= 16;
            Run::Load(s).Store(d);
        }
        for (; n > 0; --n)
            *--d = *--s;
    }
}

} // namespace

void BlockCopyPlain(void* destination, const void* source, std::int32_t count) {
    CopyRuns<PlainRun>(destination, source, count);
}

#if defined(__SSE2__)
void BlockCopySse2(void* destination, const void* source, std::int32_t count) {
    CopyRuns<Sse2Run>(destination, source, count);
}
#endif

void BlockCopy(void* destination, const void* source, std::int32_t count) {
#if defined(__SSE2__)
    BlockCopySse2(destination, source, count);
#else
    BlockCopyPlain(destination, source, count);
#endif
}

void ClearMmxState() {
#if defined(__MMX__)
    _mm_empty();
#endif
}
