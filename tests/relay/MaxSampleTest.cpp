#include "Pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

int Reference(const std::vector<std::int16_t>& samples, std::size_t count) {
    int peak = 0;
    for (std::size_t i = 0; i < count; ++i)
        peak = std::max<int>(peak, samples[i]);
    return peak;
}

} // namespace

TEST(MaxSample, MatchesAScalarScanAtEveryCount) {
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
        ASSERT_EQ(MaxSample(samples.data(), count), Reference(samples, count)) << count;
        ASSERT_EQ(MaxSample(odd, count), Reference(samples, count)) << count;
    }
}

struct PeakCase {
    const char* what;
    std::vector<std::int16_t> samples;
    int peak;
};

TEST(MaxSample, PeakCases) {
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
        EXPECT_EQ(MaxSample(c.samples.data(), static_cast<std::int32_t>(c.samples.size())), c.peak)
            << c.what;
}

TEST(MaxSample, NegativeCountScansNothing) {
    const std::int16_t samples[] = {1000, 2000};
    EXPECT_EQ(MaxSample(samples, -1), 0);
}
