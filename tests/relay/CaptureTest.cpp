#include "RelayFixture.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace {

class CaptureTest : public RelayTest {
protected:
    void OpenDefault(WORD channels = 1, DWORD rate = 22050) {
        AddStandardDevices();
        ASSERT_TRUE(OpenWaveIn(WideString(), channels, rate, 16));
    }

    static void FeedSamples(std::size_t count, std::int16_t first) {
        std::vector<std::int16_t> samples(count);
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = static_cast<std::int16_t>(first + i);
        sim::Feed(samples.data(), samples.size() * 2);
    }
};

TEST_F(CaptureTest, OpenQueuesFiveBuffersOnTheDefaultDevice) {
    OpenDefault(2, 44100);
    EXPECT_EQ(WaveIn.State, stOpen);
    EXPECT_EQ(sim::QueuedBuffers(sim::Direction::In), 5);
    for (const WAVEHDR& header : WaveInHeaders)
        EXPECT_EQ(header.dwBufferLength, 1280u);
    EXPECT_FALSE(sim::CaptureStarted());
}

TEST_F(CaptureTest, RecordedBuffersBecomeBlocksAndGoStraightBack) {
    OpenDefault();
    StartWaveIn();
    FeedSamples(160 * 7, 0);
    ASSERT_EQ(sim::CompleteCapture(5), 5);
    ASSERT_EQ(sim::CompleteCapture(2), 2); // the first buffers are back at the device
    EXPECT_EQ(sim::QueuedBuffers(sim::Direction::In), 5);
    ASSERT_EQ(WaveIn.Count, 7);
    for (int i = 0; i < 7; ++i) {
        auto block = PopBlock();
        ASSERT_EQ(block->Size(), 320);
        std::int16_t first;
        std::memcpy(&first, block->Data(), 2);
        EXPECT_EQ(first, 160 * i);
    }
    for (const WAVEHDR& header : WaveInHeaders)
        EXPECT_EQ(header.dwBytesRecorded, 0u);
}

TEST_F(CaptureTest, AFullQueueLosesTheSoundButKeepsTheBuffer) {
    OpenDefault();
    StartWaveIn();
    ASSERT_EQ(sim::CompleteCapture(5), 5);
    ASSERT_EQ(sim::CompleteCapture(5), 5);
    ASSERT_EQ(sim::CompleteCapture(5), 5);
    EXPECT_EQ(WaveIn.Count, MaxQueuedBlocks);
    EXPECT_EQ(sim::QueuedBuffers(sim::Direction::In), 5);
}

TEST_F(CaptureTest, StopPushesWhatTheResetReturnsAndCloseFreesIt) {
    OpenDefault();
    StartWaveIn();
    ASSERT_EQ(sim::CompleteCapture(1), 1);
    sim::SetResetFill(100);
    StopWaveIn();
    EXPECT_TRUE(CaptureStopping);
    EXPECT_EQ(sim::QueuedBuffers(sim::Direction::In), 0) << "returned buffers stay out";
    ASSERT_EQ(WaveIn.Count, 6);
    std::vector<std::int64_t> sizes;
    {
        std::lock_guard held(WaveIn.Lock);
        for (const auto& block : WaveIn.Blocks)
            sizes.push_back(block->Size());
    }
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{320, 100, 0, 0, 0, 0}));
    CloseWaveIn();
    EXPECT_EQ(WaveIn.State, stClosed);
    EXPECT_FALSE(sim::IsOpen(sim::Direction::In));
    EXPECT_EQ(TCapturedBlock::Live(), 0);
    EXPECT_TRUE(CaptureStopping) << "stays set until the next start";
}

TEST_F(CaptureTest, StartStopAndCloseDoNothingBeforeASuccessfulOpen) {
    AddStandardDevices();
    Push(Samples(4, 1));
    StartWaveIn();
    StopWaveIn();
    CloseWaveIn();
    EXPECT_FALSE(CaptureStopping);
    EXPECT_EQ(WaveIn.Count, 1) << "close did not act";
    EXPECT_EQ(WaveIn.State, stClosed);
    ClearBlocks();
}

TEST_F(CaptureTest, ReopensAfterCloseWithTheNewFormat) {
    OpenDefault(1, 22050);
    StartWaveIn();
    StopWaveIn();
    CloseWaveIn();
    ASSERT_TRUE(OpenWaveIn(WideString(), 2, 44100, 16));
    EXPECT_EQ(sim::OpenCount(sim::Direction::In), 2);
    EXPECT_EQ(sim::OpenedFormat(sim::Direction::In).nChannels, 2);
    StartWaveIn();
    EXPECT_FALSE(CaptureStopping);
    ASSERT_EQ(sim::CompleteCapture(1), 1);
    EXPECT_EQ(PopBlock()->Size(), 1280);
}

TEST_F(CaptureTest, AnOpenDeviceIsNotReopened) {
    OpenDefault();
    EXPECT_TRUE(OpenWaveIn(WideString(), 2, 44100, 16));
    EXPECT_EQ(sim::OpenCount(sim::Direction::In), 1);
}

TEST_F(CaptureTest, NoRecordingDeviceFailsOnceAndForAll) {
    sim::AddDevice(sim::Direction::Out, u"Speakers");
    EXPECT_FALSE(OpenWaveIn(WideString(), 1, 22050, 16));
    EXPECT_EQ(WaveIn.State, stAttempted);
    sim::AddDevice(sim::Direction::In, u"Microphone");
    EXPECT_FALSE(OpenWaveIn(WideString(), 1, 22050, 16));
    EXPECT_EQ(sim::OpenCount(sim::Direction::In), 0);
    StartWaveIn();
    EXPECT_FALSE(sim::CaptureStarted());
}

struct OpenFault {
    const char* what;
    sim::Call call;
    int at;
};

void PrintTo(const OpenFault& fault, std::ostream* out) {
    *out << fault.what << " fails, after " << fault.at << " buffers prepared and queued";
}

class CaptureOpenFaultTest : public CaptureTest, public ::testing::WithParamInterface<OpenFault> {};

// A failed prepare or add leaves nothing open that no stop or close would
// ever reach: the buffers handled so far come back from the device (as empty
// blocks, like a stop's) and are unprepared, the device is closed, and the
// state stays attempted, so start, stop, close and a new open do nothing.
TEST_P(CaptureOpenFaultTest, ClosesWhatItOpenedAndLeavesTheStateAttempted) {
    AddStandardDevices();
    const int handled = GetParam().at; // buffers prepared and queued before the failure
    sim::FailCalls(sim::Direction::In, GetParam().call, handled, 1);
    EXPECT_FALSE(OpenWaveIn(WideString(), 1, 22050, 16));
    EXPECT_EQ(WaveIn.State, stAttempted);
    EXPECT_FALSE(sim::IsOpen(sim::Direction::In)) << "the device was left open";
    EXPECT_EQ(sim::CallCount(sim::Direction::In, sim::Call::Close), 1);
    const int prepared = handled + (GetParam().call == sim::Call::AddBuffer ? 1 : 0);
    EXPECT_EQ(sim::CallCount(sim::Direction::In, sim::Call::Unprepare), prepared);
    for (const WAVEHDR& header : WaveInHeaders)
        EXPECT_FALSE(header.dwFlags & (WHDR_PREPARED | WHDR_INQUEUE)) << "flags " << header.dwFlags;
    EXPECT_EQ(WaveIn.Count, handled) << "the queued buffers come back as blocks";
    for (int i = 0; i < handled; ++i)
        EXPECT_EQ(PopBlock()->Size(), 0);

    StartWaveIn();
    EXPECT_FALSE(sim::CaptureStarted());
    StopWaveIn();
    CloseWaveIn();
    EXPECT_FALSE(OpenWaveIn(WideString(), 1, 22050, 16)) << "a failed capture is tried again";
    EXPECT_EQ(sim::OpenCount(sim::Direction::In), 1);
    EXPECT_EQ(sim::CallCount(sim::Direction::In, sim::Call::Close), 1);
    EXPECT_EQ(WaveIn.State, stAttempted);
}

INSTANTIATE_TEST_SUITE_P(Faults, CaptureOpenFaultTest,
                         ::testing::Values(OpenFault{"first prepare", sim::Call::Prepare, 0},
                                           OpenFault{"prepare", sim::Call::Prepare, 2},
                                           OpenFault{"add", sim::Call::AddBuffer, 3},
                                           OpenFault{"last add", sim::Call::AddBuffer, 4}),
                         [](const ::testing::TestParamInfo<OpenFault>& param) {
                             std::string name = param.param.what;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(CaptureTest, StartAfterStopWithoutReopenRecordsNothing) {
    OpenDefault();
    StartWaveIn();
    StopWaveIn();
    ClearBlocks();
    StartWaveIn();
    EXPECT_EQ(sim::CompleteCapture(5), 0);
    EXPECT_EQ(WaveIn.Count, 0);
    StopWaveIn();
    CloseWaveIn();
}

TEST_F(CaptureTest, ABufferTheDeviceRefusesBackDropsOutAndTheRestGoOn) {
    OpenDefault();
    sim::FailCalls(sim::Direction::In, sim::Call::AddBuffer, 6, 1); // the second re-queue
    StartWaveIn();
    ASSERT_EQ(sim::CompleteCapture(5), 5);
    EXPECT_EQ(sim::QueuedBuffers(sim::Direction::In), 4);
    ClearBlocks();
    ASSERT_EQ(sim::CompleteCapture(4), 4);
    ASSERT_EQ(sim::CompleteCapture(4), 4);
    EXPECT_EQ(WaveIn.Count, 8);
    EXPECT_EQ(sim::QueuedBuffers(sim::Direction::In), 4);
}

// A faulty driver's data message without a header, or another message with
// one, queues nothing and takes no buffer; recording goes on.
TEST_F(CaptureTest, MessagesWithoutARecordedBufferAreIgnored) {
    OpenDefault();
    StartWaveIn();
    ASSERT_TRUE(sim::DeliverMessage(sim::Direction::In, WIM_DATA, nullptr));
    ASSERT_TRUE(sim::DeliverMessage(sim::Direction::In, WIM_OPEN, &WaveInHeaders[0]));
    ASSERT_TRUE(sim::DeliverMessage(sim::Direction::In, WIM_CLOSE, &WaveInHeaders[1]));
    EXPECT_EQ(WaveIn.Count, 0);
    EXPECT_EQ(sim::QueuedBuffers(sim::Direction::In), 5);
    ASSERT_EQ(sim::CompleteCapture(5), 5);
    EXPECT_EQ(WaveIn.Count, 5);
    EXPECT_EQ(sim::QueuedBuffers(sim::Direction::In), 5);
}

TEST_F(CaptureTest, ADriverReportingMoreThanTheBufferIsBelievedUpToItsEnd) {
    OpenDefault();
    StartWaveIn();
    ASSERT_EQ(sim::CompleteCapture(1, 100000), 1);
    ASSERT_EQ(sim::CompleteCapture(1, 321), 1);
    ASSERT_EQ(sim::CompleteCapture(1, 7), 1);
    EXPECT_EQ(PopBlock()->Size(), 320);
    EXPECT_EQ(PopBlock()->Size(), 320);
    EXPECT_EQ(PopBlock()->Size(), 7);
}

} // namespace
