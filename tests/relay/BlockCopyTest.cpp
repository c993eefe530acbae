#include "BlockCopy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

namespace {

using CopyFunction = void (*)(void*, const void*, std::int32_t);

struct CopyWay {
    const char* name;
    CopyFunction copy;
};

// The program's copy and each way it may be built with, that this build has.
const CopyWay kCopyWays[] = {
    {"BlockCopy", BlockCopy},
    {"Plain", BlockCopyPlain},
#if defined(__SSE2__)
    {"Sse2", BlockCopySse2},
#endif
};

// A failure names the way, not the bytes of the record.
void PrintTo(const CopyWay& way, std::ostream* out) {
    *out << way.name;
}

class BlockCopyWays : public testing::TestWithParam<CopyWay> {};

std::vector<unsigned char> Pattern(std::size_t size) {
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    return bytes;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Each, BlockCopyWays, testing::ValuesIn(kCopyWays),
                         [](const auto& way) { return std::string(way.param.name); });

// Every size from 0 to 300 at every offset between the ranges from -(size+1)
// to size+1: apart, touching and overlapping either way, compared with memmove
// on an identical buffer, including the bytes around the destination.
TEST_P(BlockCopyWays, MatchesMemmoveAtEverySizeAndOverlap) {
    constexpr int kMax = 300;
    constexpr int kBase = kMax + 8;
    for (int size = 0; size <= kMax; ++size) {
        for (int shift = -(size + 1); shift <= size + 1; ++shift) {
            auto expected = Pattern(3 * kBase);
            auto actual = expected;
            std::memmove(expected.data() + kBase + shift, expected.data() + kBase, size);
            GetParam().copy(actual.data() + kBase + shift, actual.data() + kBase, size);
            ASSERT_EQ(actual, expected) << "size " << size << " shift " << shift;
        }
    }
}

TEST_P(BlockCopyWays, UnalignedEndsAreCopied) {
    for (int offset = 0; offset < 16; ++offset) {
        auto source = Pattern(1280 + 32);
        std::vector<unsigned char> destination(1280 + 32, 0);
        GetParam().copy(destination.data() + offset, source.data() + (15 - offset), 1280);
        ASSERT_EQ(0, std::memcmp(destination.data() + offset, source.data() + (15 - offset), 1280));
        ASSERT_EQ(destination[offset + 1280], 0) << "wrote past the end";
    }
}

TEST_P(BlockCopyWays, NegativeCountCopiesNothing) {
    auto source = Pattern(64);
    std::vector<unsigned char> destination(64, 0);
    GetParam().copy(destination.data(), source.data(), -1);
    GetParam().copy(destination.data(), source.data(), -2147483647 - 1);
    EXPECT_EQ(destination, std::vector<unsigned char>(64, 0));
}

TEST(BlockCopy, LeavesTheFloatingPointUnitUsable) {
    auto source = Pattern(1280);
    std::vector<unsigned char> destination(1280);
    BlockCopy(destination.data(), source.data(), 1280);
    ClearMmxState();
    volatile long double x = 1.5L;
    EXPECT_EQ(x * 2, 3.0L);
}
