#include "Pump.h"

#include "RelayTrace.h"
#include "mWavInOut.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Blocks are plain bytes and may start at an odd address: each sample is read
// by a byte copy.
int PeakOfBytes(const unsigned char* p, std::int32_t count, int peak) {
    for (; count > 0; --count, p += 2) {
        std::int16_t sample;
        std::memcpy(&sample, p, sizeof sample);
        peak = std::max<int>(peak, sample);
    }
    return peak;
}

} // namespace

int MaxSamplePlain(const std::int16_t* samples, std::int32_t count) {
    return PeakOfBytes(reinterpret_cast<const unsigned char*>(samples), count, 0);
}

#if defined(__SSE2__)
int MaxSampleSse2(const std::int16_t* samples, std::int32_t count) {
    const auto* p = reinterpret_cast<const unsigned char*>(samples);
    std::int32_t left = std::max<std::int32_t>(count, 0);
    // Four running maxima of eight lanes each, starting at 0 so negative
    // samples never count.
    __m128i m0 = _mm_setzero_si128(), m1 = m0, m2 = m0, m3 = m0;
    for (; left >= 32; left -= 32, p += 64) {
        m0 = _mm_max_epi16(m0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        m1 = _mm_max_epi16(m1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
        m2 = _mm_max_epi16(m2, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)));
        m3 = _mm_max_epi16(m3, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)));
    }
    for (; left >= 8; left -= 8, p += 16)
        m0 = _mm_max_epi16(m0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    __m128i m = _mm_max_epi16(_mm_max_epi16(m0, m1), _mm_max_epi16(m2, m3));
    m = _mm_max_epi16(m, _mm_srli_si128(m, 8));
    m = _mm_max_epi16(m, _mm_srli_si128(m, 4));
    m = _mm_max_epi16(m, _mm_srli_si128(m, 2));
    return PeakOfBytes(p, left, static_cast<std::int16_t>(_mm_cvtsi128_si32(m)));
}
#endif

int MaxSample(const std::int16_t* samples, std::int32_t count) {
#if defined(__SSE2__)
    return MaxSampleSse2(samples, count);
#else
    return MaxSamplePlain(samples, count);
#endif
}

void RunPump() {
    TraceRelay(TRelayStep::PumpRun);
    while (auto block = PopBlock()) {
        const auto count = static_cast<std::int32_t>(block->Size() / 2);
        // An odd last byte is not judged, but a block that passes is played whole.
        const int peak = MaxSample(reinterpret_cast<const std::int16_t*>(block->Data()), count);
        TraceRelay(TRelayStep::Judged, peak);
        if (peak >= GateThreshold)
            PlayBlock(block->Data(), static_cast<std::int32_t>(block->Size()));
    }
}
