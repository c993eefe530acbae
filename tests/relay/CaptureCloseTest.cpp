// Closing capture: the stop's reset returns the buffers, the close unprepares
// them, waiting a bounded while for one the driver keeps a moment past the
// reset, and closes the device, so the microphone is let go.
#include "HostObjects.h"
#include "RelayFixture.h"

#include <functional>
#include <vector>

namespace {

class CaptureCloseTest : public RelayTest {
protected:
    static int Unprepares() { return sim::CallCount(sim::Direction::In, sim::Call::Unprepare); }
    static int Closes() { return sim::CallCount(sim::Direction::In, sim::Call::Close); }
};

struct TCaptureCloseCase {
    const char* name;
    std::function<void()> driver; // how the driver behaves, set before the stop
    bool closes;
};

const TCaptureCloseCase CaptureCloseCases[] = {
    {"the reset hands every buffer back", [] {}, true},
    {"the driver lets go of the buffer it fills a moment after the reset",
     [] { sim::HoldPastReset(sim::Direction::In, 1, 3); }, true},
    {"the driver lets go of two buffers later still",
     [] { sim::HoldPastReset(sim::Direction::In, 2, 20); }, true},
    {"the driver never lets go of a buffer", [] { sim::HoldPastReset(sim::Direction::In, 1, -1); },
     false},
};

TEST_F(CaptureCloseTest, TheDeviceIsClosedOnceTheDriverHasLetGoOfEveryBuffer) {
    for (const TCaptureCloseCase& c : CaptureCloseCases) {
        SCOPED_TRACE(c.name);
        ResetAll();
        AddStandardDevices();
        ASSERT_TRUE(OpenWaveIn(WideString(), 2, 44100, 16));
        StartWaveIn();
        c.driver();

        StopWaveIn();
        CloseWaveIn();
        EXPECT_EQ(Closes(), 1) << "the close was not tried exactly once";
        EXPECT_EQ(sim::IsOpen(sim::Direction::In), !c.closes);
        EXPECT_EQ(WaveIn.State, stClosed) << "the word is closed whatever the driver did";
        EXPECT_EQ(WaveIn.Count, 0);
        if (c.closes) {
            for (const WAVEHDR& header : WaveInHeaders)
                EXPECT_EQ(header.dwFlags & (WHDR_PREPARED | WHDR_INQUEUE), 0u);
        } else {
            EXPECT_GT(Unprepares(), 2 * WaveBufferCount) << "the held buffer was not waited for";
        }
    }
}

// The open that fails half-way closes what it opened the same way.
TEST_F(CaptureCloseTest, AFailedOpenWaitsForABufferHeldPastItsReset) {
    AddStandardDevices();
    sim::FailCalls(sim::Direction::In, sim::Call::AddBuffer, 3, 1);
    sim::HoldPastReset(sim::Direction::In, 1, 4);
    EXPECT_FALSE(OpenWaveIn(WideString(), 1, 22050, 16));
    EXPECT_FALSE(sim::IsOpen(sim::Direction::In)) << "the device was left open";
    EXPECT_EQ(Closes(), 1);
    EXPECT_EQ(WaveIn.State, stAttempted);
    ClearBlocks();
}

// The wave interface allows a driver callback only a few system calls, the
// critical section's among them; every lock the capture callback takes is
// one: the queue's to append, the re-queue lock to hand the buffer back.
TEST_F(CaptureCloseTest, TheCaptureCallbackLocksOnlyCriticalSections) {
    AddStandardDevices();
    std::vector<int> entered; // by each delivery of a recorded buffer
    int before = 0;
    sim::SetDeliveryObserver([&](sim::Direction direction, UINT message) {
        const int now = HostCriticalSectionEntries();
        if (direction == sim::Direction::In && message == WIM_DATA)
            entered.push_back(now - before);
        before = now;
    });
    ASSERT_TRUE(OpenWaveIn(WideString(), 1, 22050, 16));
    StartWaveIn();
    ASSERT_EQ(sim::CompleteCapture(3), 3);
    EXPECT_EQ(entered, (std::vector<int>{2, 2, 2}));
    StopWaveIn();
    CloseWaveIn();
    sim::SetDeliveryObserver(nullptr);
}

} // namespace
