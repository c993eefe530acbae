#include "BlockCopy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace {

std::vector<unsigned char> Pattern(std::size_t size) {
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    return bytes;
}

} // namespace

// Every size from 0 to 300 at every offset between the ranges from -(size+1)
// to size+1: apart, touching and overlapping either way, compared with memmove
// on an identical buffer, including the bytes around the destination.
TEST(BlockCopy, MatchesMemmoveAtEverySizeAndOverlap) {
    constexpr int kMax = 300;
    constexpr int kBase = kMax + 8;
    for (int size = 0; size <= kMax; ++size) {
        for (int shift = -(size + 1); shift <= size + 1; ++shift) {
            auto expected = Pattern(3 * kBase);
            auto actual = expected;
            std::memmove(expected.data() + kBase + shift, expected.data() + kBase, size);
            BlockCopy(actual.data() + kBase + shift, actual.data() + kBase, size);
            ASSERT_EQ(actual, expected) << "size " << size << " shift " << shift;
        }
    }
}

TEST(BlockCopy, UnalignedEndsAreCopied) {
    for (int offset = 0; offset < 16; ++offset) {
        auto source = Pattern(1280 + 32);
        std::vector<unsigned char> destination(1280 + 32, 0);
        BlockCopy(destination.data() + offset, source.data() + (15 - offset), 1280);
        ASSERT_EQ(0, std::memcmp(destination.data() + offset, source.data() + (15 - offset), 1280));
        ASSERT_EQ(destination[offset + 1280], 0) << "wrote past the end";
    }
}

TEST(BlockCopy, NegativeCountCopiesNothing) {
    auto source = Pattern(64);
    std::vector<unsigned char> destination(64, 0);
    BlockCopy(destination.data(), source.data(), -1);
    BlockCopy(destination.data(), source.data(), -2147483647 - 1);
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
