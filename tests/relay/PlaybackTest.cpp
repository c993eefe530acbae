#include "RelayFixture.h"

#include <algorithm>
#include <numeric>

namespace {

class PlaybackTest : public RelayTest {
protected:
    void OpenCable(WORD channels = 2, DWORD rate = 44100) {
        AddStandardDevices();
        ASSERT_TRUE(OpenWaveOut(Wide(u"Cable_Out"), channels, rate, 16));
        sim::WaitIdle(sim::Direction::Out);
    }

    static void Play(std::int32_t size, unsigned char fill = 0x5A) {
        std::vector<unsigned char> bytes(std::max(size, 0) + 1, fill);
        PlayBlock(bytes.data(), size);
    }

    static std::vector<DWORD_PTR> Busy(std::initializer_list<int> busy) {
        std::vector<DWORD_PTR> markers(WaveBufferCount, SlotFree);
        for (int i : busy)
            markers[i] = static_cast<DWORD_PTR>(i);
        return markers;
    }
};

TEST_F(PlaybackTest, OpenPreparesFiveFreeSlots) {
    OpenCable(1, 22050);
    EXPECT_EQ(WaveOutState, stOpen);
    EXPECT_EQ(sim::OpenedDevice(sim::Direction::Out), 1u);
    EXPECT_EQ(sim::CallCount(sim::Direction::Out, sim::Call::Prepare), 5);
    EXPECT_EQ(Markers(), Busy({}));
    for (const WAVEHDR& slot : WaveOutHeaders)
        EXPECT_EQ(slot.dwBufferLength, 320u);
}

TEST_F(PlaybackTest, BlocksGoToTheFirstFreeSlotAndSixthIsDropped) {
    OpenCable();
    for (int i = 0; i < 5; ++i)
        Play(1280, static_cast<unsigned char>(i));
    EXPECT_EQ(Markers(), Busy({0, 1, 2, 3, 4}));
    Play(1280, 0xEE);
    EXPECT_EQ(Markers(), Busy({0, 1, 2, 3, 4}));
    ASSERT_EQ(sim::Writes().size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sim::Writes()[i].header, &WaveOutHeaders[i]);
        EXPECT_EQ(sim::Writes()[i].bytes, std::vector<std::uint8_t>(1280, i));
    }
}

TEST_F(PlaybackTest, SearchAlwaysStartsAtSlotZero) {
    OpenCable();
    Play(100);
    Play(100);
    EXPECT_EQ(Markers(), Busy({0, 1}));
    Play(100);
    EXPECT_EQ(Markers(), Busy({0, 1, 2}));
    ASSERT_EQ(sim::CompletePlayback(1), 1); // slot 0 comes back first
    EXPECT_EQ(Markers(), Busy({1, 2}));
    Play(100, 0x11);
    EXPECT_EQ(Markers(), Busy({0, 1, 2}));
    EXPECT_EQ(sim::Writes().back().header, &WaveOutHeaders[0]);
}

TEST_F(PlaybackTest, WritesExactlyTheBlockWithItsLength) {
    OpenCable();
    std::vector<unsigned char> block(777);
    std::iota(block.begin(), block.end(), 0);
    PlayBlock(block.data(), 777);
    Play(0);
    const auto writes = sim::Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].bufferLength, 777u);
    EXPECT_EQ(writes[0].bytes, std::vector<std::uint8_t>(block.begin(), block.end()));
    EXPECT_EQ(writes[0].user, 0u);
    // A 0-byte block claims a slot and is written empty.
    EXPECT_EQ(writes[1].bufferLength, 0u);
    EXPECT_EQ(Markers(), Busy({0, 1}));
}

TEST_F(PlaybackTest, SizesOutsideASlotPlayNothing) {
    OpenCable();
    Play(1281);
    Play(-1);
    Play(1280);
    EXPECT_EQ(sim::WriteCount(), 1u);
    EXPECT_EQ(Markers(), Busy({0}));
}

// Completions the driver sends of its own accord: a header that names no
// slot, or none at all, frees nothing; other messages are not completions.
TEST_F(PlaybackTest, ACompletionThatNamesNoSlotFreesNothing) {
    OpenCable();
    for (int i = 0; i < 5; ++i)
        Play(64);
    WAVEHDR stray{};
    for (DWORD_PTR user : {DWORD_PTR{5}, SlotFree, DWORD_PTR{0x7FFFFFFF}}) {
        stray.dwUser = user;
        ASSERT_TRUE(sim::DeliverMessage(sim::Direction::Out, WOM_DONE, &stray));
    }
    ASSERT_TRUE(sim::DeliverMessage(sim::Direction::Out, WOM_DONE, nullptr));
    EXPECT_EQ(Markers(), Busy({0, 1, 2, 3, 4}));
    stray.dwUser = 3;
    ASSERT_TRUE(sim::DeliverMessage(sim::Direction::Out, WOM_CLOSE, &stray));
    EXPECT_EQ(Markers(), Busy({0, 1, 2, 3, 4}));
    ASSERT_TRUE(sim::DeliverMessage(sim::Direction::Out, WOM_DONE, &stray));
    EXPECT_EQ(Markers(), Busy({0, 1, 2, 4}));
}

TEST_F(PlaybackTest, AnOpenDeviceIsNotReopened) {
    OpenCable();
    EXPECT_TRUE(OpenWaveOut(Wide(u"Speakers"), 1, 22050, 16));
    EXPECT_EQ(sim::OpenCount(sim::Direction::Out), 1);
    EXPECT_EQ(sim::OpenedDevice(sim::Direction::Out), 1u);
    EXPECT_EQ(sim::OpenedFormat(sim::Direction::Out).nChannels, 2);
}

struct FailedOpenCase {
    const char* what;
    const char16_t* name;
    bool failOpen;
};

class FailedOpenTest : public PlaybackTest, public ::testing::WithParamInterface<FailedOpenCase> {};

TEST_P(FailedOpenTest, FailsSilentlyAndIsNeverTriedAgain) {
    AddStandardDevices();
    if (GetParam().failOpen)
        sim::FailCalls(sim::Direction::Out, sim::Call::Open, 0, -1);
    EXPECT_FALSE(OpenWaveOut(Wide(GetParam().name), 2, 44100, 16));
    EXPECT_EQ(WaveOutState, stAttempted);
    const int calls = sim::CallCount(sim::Direction::Out, sim::Call::Open);
    EXPECT_FALSE(OpenWaveOut(Wide(u"Speakers"), 2, 44100, 16));
    EXPECT_EQ(sim::CallCount(sim::Direction::Out, sim::Call::Open), calls);
    Play(100);
    EXPECT_EQ(sim::WriteCount(), 0u);
    EXPECT_EQ(WaveOutState, stAttempted);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedOpenTest,
                         ::testing::Values(FailedOpenCase{"unknown name", u"Headphones", false},
                                           FailedOpenCase{"open refused", u"Cable_Out", true}));

TEST_F(PlaybackTest, NoPlaybackDevicesFailsTheOpen) {
    sim::AddDevice(sim::Direction::In, u"Microphone");
    EXPECT_FALSE(OpenWaveOut(WideString(), 2, 44100, 16));
    EXPECT_EQ(WaveOutState, stAttempted);
}

TEST_F(PlaybackTest, RefusedWritesLoseTheirSlotsUntilNothingPlays) {
    AddStandardDevices();
    sim::FailCalls(sim::Direction::Out, sim::Call::Write, 0, 1);
    sim::FailCalls(sim::Direction::Out, sim::Call::Write, 3, -1);
    ASSERT_TRUE(OpenWaveOut(Wide(u"Cable_Out"), 2, 44100, 16));
    Play(64); // refused: slot 0 lost
    Play(64); // slot 1
    Play(64); // slot 2
    ASSERT_EQ(sim::CompletePlayback(2), 2);
    EXPECT_EQ(Markers(), Busy({0}));
    for (int i = 0; i < 6; ++i)
        Play(64); // every write refused from here: slots 1..4 are lost one by one
    EXPECT_EQ(Markers(), Busy({0, 1, 2, 3, 4}));
    EXPECT_EQ(sim::CallCount(sim::Direction::Out, sim::Call::Write), 7);
}

TEST_F(PlaybackTest, ASlotThatFailedToPrepareIsLostOnItsFirstWrite) {
    AddStandardDevices();
    sim::FailCalls(sim::Direction::Out, sim::Call::Prepare, 1, 1);
    ASSERT_TRUE(OpenWaveOut(Wide(u"Cable_Out"), 2, 44100, 16));
    EXPECT_EQ(WaveOutState, stOpen);
    Play(64);
    Play(64); // slot 1 is unprepared: refused, stays claimed
    Play(64);
    EXPECT_EQ(sim::WriteCount(), 2u);
    ASSERT_EQ(sim::CompletePlayback(2), 2);
    EXPECT_EQ(Markers(), Busy({1}));
}

} // namespace
