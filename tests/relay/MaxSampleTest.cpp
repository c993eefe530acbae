#include "Pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <ostream>
#include <string>
#include <vector>

namespace {

using ScanFunction = int (*)(const std::int16_t*, std::int32_t);

struct ScanWay {
    const char* name;
    ScanFunction scan;
};

// The program's scan and each way it may be built with, that this build has.
const ScanWay kScanWays[] = {
    {"MaxSample", MaxSample},
    {"Plain", MaxSamplePlain},
#if defined(__SSE2__)
    {"Sse2", MaxSampleSse2},
#endif
};

// A failure names the way, not the bytes of the record.
void PrintTo(const ScanWay& way, std::ostream* out) {
    *out << way.name;
}

class MaxSampleWays : public testing::TestWithParam<ScanWay> {};

int Reference(const std::vector<std::int16_t>& samples, std::size_t count) {
    int peak = 0;
    for (std::size_t i = 0; i < count; ++i)
        peak = std::max<int>(peak, samples[i]);
    return peak;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Each, MaxSampleWays, testing::ValuesIn(kScanWays),
                         [](const auto& way) { return std::string(way.param.name); });

TEST_P(MaxSampleWays, MatchesAScalarScanAtEveryCount) {
    std::mt19937 random(42);
    std::uniform_int_distribution<int> any(-32768, 32767);
    for (int count = 0; count <= 700; ++count) {
        std::vector<std::int16_t> samples(count + 9);
        for (auto& s : samples)
            s = static_cast<std::int16_t>(any(random) / (1 + count % 50));
        // Read from an odd address too: blocks are plain bytes.
        std::vector<unsigned char> shifted(samples.size() * 2 + 1);
        std::memcpy(shifted.data() + 1, samples.data(), samples.size() * 2);
        const auto* odd = reinterpret_cast<const std::int16_t*>(shifted.data() + 1);
        ASSERT_EQ(GetParam().scan(samples.data(), count), Reference(samples, count)) << count;
        ASSERT_EQ(GetParam().scan(odd, count), Reference(samples, count)) << count;
    }
}

struct PeakCase {
    const char* what;
    std::vector<std::int16_t> samples;
    int peak;
};

TEST_P(MaxSampleWays, PeakCases) {
    const std::vector<PeakCase> cases = {
        {"empty", {}, 0},
        {"all zero", std::vector<std::int16_t>(160, 0), 0},
        {"all negative, even the most negative", std::vector<std::int16_t>(161, -32768), 0},
        {"largest positive last",
         [] {
             std::vector<std::int16_t> v(319, -5);
             v.push_back(32767);
             return v;
         }(),
         32767},
        {"largest in the middle lane",
         [] {
             std::vector<std::int16_t> v(33, 1);
             v[17] = 984;
             return v;
         }(),
         984},
        {"single sample", {983}, 983},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetParam().scan(c.samples.data(), static_cast<std::int32_t>(c.samples.size())),
                  c.peak)
            << c.what;
}

TEST_P(MaxSampleWays, NegativeCountScansNothing) {
    const std::int16_t samples[] = {1000, 2000};
    EXPECT_EQ(GetParam().scan(samples, -1), 0);
}
