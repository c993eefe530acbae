#include "Pump.h"
#include "RelayFixture.h"

#include <algorithm>
#include <ostream>

namespace {

class BlockQueueTest : public RelayTest {
protected:
    static std::vector<std::int16_t> Tagged(std::int16_t tag, std::int16_t peak) {
        std::vector<std::int16_t> v(160, -100);
        v[0] = tag;
        v[80] = peak;
        return v;
    }
};

TEST_F(BlockQueueTest, BlocksComeOutOldestFirstAsCopies) {
    auto first = Samples(4, 1);
    Push(first);
    first[0] = 99; // the queue holds its own copy
    Push(Samples(2, 2));
    auto a = PopBlock();
    auto b = PopBlock();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Size(), 8);
    EXPECT_EQ(a->Data()[0], 1);
    EXPECT_EQ(b->Size(), 4);
    EXPECT_EQ(PopBlock(), nullptr);
}

TEST_F(BlockQueueTest, AFullQueueDropsTheNewestAndKeepsItsTen) {
    for (std::int16_t i = 0; i < MaxQueuedBlocks; ++i)
        Push(Samples(1, i));
    Push(Samples(1, 42));
    EXPECT_EQ(WaveIn.Count, 10);
    EXPECT_EQ(TCapturedBlock::Live(), 10);
    for (std::int16_t i = 0; i < MaxQueuedBlocks; ++i) {
        auto block = PopBlock();
        ASSERT_TRUE(block);
        EXPECT_EQ(block->Data()[0], i);
    }
    EXPECT_EQ(PopBlock(), nullptr);
}

TEST_F(BlockQueueTest, ZeroAndNegativeSizesQueueEmptyBlocks) {
    PushBlock(nullptr, 0);
    PushBlock("ab", -3);
    EXPECT_EQ(PopBlock()->Size(), 0);
    EXPECT_EQ(PopBlock()->Size(), 0);
}

TEST_F(BlockQueueTest, ClearFreesEveryBlock) {
    for (int i = 0; i < 7; ++i)
        Push(Samples(10, 1));
    ClearBlocks();
    EXPECT_EQ(TCapturedBlock::Live(), 0);
    EXPECT_EQ(WaveIn.Count, 0);
    EXPECT_EQ(PopBlock(), nullptr);
    ClearBlocks(); // an empty queue is fine
}

// ---- the gate -------------------------------------------------------------------

struct GateCase {
    const char* what;
    std::vector<unsigned char> bytes;
    bool played;
};

// A failing case is named by what it shows, its samples (the first few of a
// long block) and the verdict it expects, instead of as raw bytes.
void PrintTo(const GateCase& c, std::ostream* out) {
    constexpr std::size_t Shown = 8;
    const std::size_t samples = c.bytes.size() / 2;
    *out << '"' << c.what << "\": " << c.bytes.size() << " bytes, samples {";
    for (std::size_t i = 0; i < std::min(samples, Shown); ++i) {
        const auto sample = static_cast<std::int16_t>(c.bytes[2 * i] | (c.bytes[2 * i + 1] << 8));
        *out << (i ? ", " : "") << sample;
    }
    if (samples > Shown)
        *out << ", ... " << samples - Shown << " more";
    *out << "}";
    if (c.bytes.size() % 2)
        *out << " and an odd last byte " << int{c.bytes.back()};
    *out << ": " << (c.played ? "played" : "silenced");
}

std::vector<unsigned char> Bytes(std::initializer_list<std::int16_t> samples) {
    std::vector<unsigned char> bytes;
    for (std::int16_t s : samples) {
        bytes.push_back(static_cast<unsigned char>(s & 0xFF));
        bytes.push_back(static_cast<unsigned char>((s >> 8) & 0xFF));
    }
    return bytes;
}

class GateTest : public BlockQueueTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateTest, PlaysABlockOnlyWhenItsPeakReaches984) {
    AddStandardDevices();
    ASSERT_TRUE(OpenWaveOut(Wide(u"Cable_Out"), 1, 22050, 16));
    const GateCase& c = GetParam();
    PushBlock(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()));
    RunPump();
    EXPECT_EQ(TCapturedBlock::Live(), 0) << "judged blocks are freed";
    const auto writes = sim::Writes();
    if (c.played) {
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].bytes, std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(writes[0].bufferLength, c.bytes.size());
    } else {
        EXPECT_TRUE(writes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Peaks, GateTest,
    ::testing::Values(GateCase{"single sample of 984", Bytes({984}), true},
                      GateCase{"largest sample 983", Bytes({983, -32768, 0, 983}), false},
                      GateCase{"all negative down to -32768", Bytes({-32768, -984, -1, -32768}),
                               false},
                      GateCase{"all zero", std::vector<unsigned char>(640, 0), false},
                      GateCase{"0 bytes", {}, false},
                      GateCase{"32767 among silence", Bytes({0, 0, 0, 32767, 0}), true},
                      // An odd last byte is not judged, but a block that passes plays whole.
                      GateCase{"odd count, loud",
                               [] {
                                   auto b = Bytes({1000});
                                   b.push_back(0x7F);
                                   return b;
                               }(),
                               true},
                      GateCase{"odd count, loud byte not judged",
                               [] {
                                   auto b = Bytes({0, 0});
                                   b.push_back(0x7F);
                                   return b;
                               }(),
                               false}));

TEST_F(BlockQueueTest, OneTickPlaysThePassingBlocksInOrderAndFreesAll) {
    AddStandardDevices();
    ASSERT_TRUE(OpenWaveOut(Wide(u"Cable_Out"), 1, 22050, 16));
    Push(Tagged(1, 500));
    Push(Tagged(2, 2000));
    Push(Tagged(3, 983));
    Push(Tagged(4, 984));
    RunPump();
    EXPECT_EQ(TCapturedBlock::Live(), 0);
    EXPECT_EQ(WaveIn.Count, 0);
    const auto writes = sim::Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].bytes[0], 2);
    EXPECT_EQ(writes[1].bytes[0], 4);
}

TEST_F(BlockQueueTest, WithoutPlaybackThePumpStillDrainsAndFrees) {
    Push(Tagged(1, 30000));
    Push(Tagged(2, 30000));
    RunPump();
    EXPECT_EQ(TCapturedBlock::Live(), 0);
    EXPECT_EQ(sim::WriteCount(), 0u);
}

TEST_F(BlockQueueTest, PassingBlocksBeyondTheFreeSlotsAreDroppedAndFreed) {
    AddStandardDevices();
    ASSERT_TRUE(OpenWaveOut(Wide(u"Cable_Out"), 1, 22050, 16));
    for (std::int16_t i = 0; i < 8; ++i)
        Push(Tagged(i, 5000));
    RunPump();
    EXPECT_EQ(TCapturedBlock::Live(), 0);
    const auto writes = sim::Writes();
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_EQ(writes[4].bytes[0], 4);
}

} // namespace
