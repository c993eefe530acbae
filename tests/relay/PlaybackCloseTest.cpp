// Closing playback at the exit: the reset hands the slots back, the slots are
// unprepared (waiting a bounded while for one the driver still holds), and
// the device is closed. The state says closed only when the close succeeded.
#include "RelayFixture.h"

#include <functional>

namespace {

class PlaybackCloseTest : public RelayTest {
protected:
    // Playback open on Cable_Out with three blocks at the device, none played.
    static void OpenWithThreeSlotsAtTheDevice() {
        AddStandardDevices();
        ASSERT_TRUE(OpenWaveOut(Wide(u"Cable_Out"), 2, 44100, 16));
        const auto loud = Samples(640, 5000);
        for (int i = 0; i < 3; ++i)
            PlayBlock(loud.data(), 1280);
        ASSERT_EQ(sim::QueuedBuffers(sim::Direction::Out), 3);
    }

    static int Unprepares() { return sim::CallCount(sim::Direction::Out, sim::Call::Unprepare); }
    static int Closes() { return sim::CallCount(sim::Direction::Out, sim::Call::Close); }
};

struct TCloseCase {
    const char* name;
    std::function<void()> driver; // how the driver behaves, set before the close
    bool closes;
    int heldAfterwards; // slots still at the device after the close
};

const TCloseCase CloseCases[] = {
    {"the reset hands every slot back", [] {}, true, 0},
    {"the driver lets go of the slot it plays a moment after the reset",
     [] { sim::HoldPastReset(sim::Direction::Out, 1, 3); }, true, 0},
    {"the driver lets go of two slots later still",
     [] { sim::HoldPastReset(sim::Direction::Out, 2, 20); }, true, 0},
    {"the driver never lets go of a slot", [] { sim::HoldPastReset(sim::Direction::Out, 1, -1); },
     false, 1},
    {"the close fails", [] { sim::FailCalls(sim::Direction::Out, sim::Call::Close, 0, 1); }, false,
     0},
    {"the close fails for want of memory",
     [] { sim::FailCalls(sim::Direction::Out, sim::Call::Close, 0, 1, MMSYSERR_NOMEM); }, false, 0},
};

TEST_F(PlaybackCloseTest, TheStateSaysClosedOnlyWhenTheDeviceWasClosed) {
    for (const TCloseCase& c : CloseCases) {
        SCOPED_TRACE(c.name);
        ResetAll();
        OpenWithThreeSlotsAtTheDevice();
        const HWAVEOUT device = WaveOutHandle;
        c.driver();

        CloseWaveOut();
        EXPECT_EQ(Closes(), 1) << "the close was not tried exactly once";
        EXPECT_EQ(sim::IsOpen(sim::Direction::Out), !c.closes);
        EXPECT_EQ(WaveOutState, c.closes ? stClosed : stOpen);
        EXPECT_EQ(sim::QueuedBuffers(sim::Direction::Out), c.heldAfterwards);
        if (!c.closes) {
            EXPECT_EQ(WaveOutHandle, device) << "an open device keeps its handle";
            continue;
        }
        for (const WAVEHDR& slot : WaveOutHeaders) {
            EXPECT_EQ(slot.dwFlags & (WHDR_PREPARED | WHDR_INQUEUE), 0u);
            EXPECT_EQ(slot.dwUser, SlotFree) << "every slot came back before the close";
        }
    }
}

TEST_F(PlaybackCloseTest, ASlotHeldPastTheResetIsWaitedForBeforeTheClose) {
    OpenWithThreeSlotsAtTheDevice();
    sim::HoldPastReset(sim::Direction::Out, 1, 4);
    CloseWaveOut();
    // Every slot at least once, and the held one four times more: three
    // refusals after the first, and the try that found it free.
    EXPECT_GE(Unprepares(), WaveBufferCount + 4);
    EXPECT_FALSE(sim::IsOpen(sim::Direction::Out));
    EXPECT_EQ(WaveOutState, stClosed);
}

// The wait is bounded: a driver that keeps a slot does not keep the program
// from ending. The device then stays open, and a later close, once the
// driver has let go, finishes the job.
TEST_F(PlaybackCloseTest, AfterARefusedCloseALaterOneCloses) {
    OpenWithThreeSlotsAtTheDevice();
    sim::HoldPastReset(sim::Direction::Out, 1, -1);
    CloseWaveOut();
    ASSERT_EQ(WaveOutState, stOpen);
    EXPECT_GT(Unprepares(), 2 * WaveBufferCount) << "the held slot was not waited for";
    EXPECT_EQ(Closes(), 1);

    ASSERT_EQ(sim::CompletePlayback(1), 1);
    CloseWaveOut();
    EXPECT_FALSE(sim::IsOpen(sim::Direction::Out));
    EXPECT_EQ(WaveOutState, stClosed);
    EXPECT_EQ(Closes(), 2);
}

// What the stand-in does with a held slot is what Windows does with a slot
// still at the device: it cannot be unprepared, the device cannot be closed.
TEST_F(PlaybackCloseTest, TheStandInRefusesWhatWindowsRefusesWhileTheDriverHoldsASlot) {
    OpenWithThreeSlotsAtTheDevice();
    sim::HoldPastReset(sim::Direction::Out, 1, 2);
    ASSERT_EQ(waveOutReset(WaveOutHandle), MMSYSERR_NOERROR);
    sim::WaitIdle(sim::Direction::Out);
    EXPECT_EQ(sim::QueuedBuffers(sim::Direction::Out), 1);
    EXPECT_EQ(Markers()[0], 0u) << "the oldest slot is the one held";
    EXPECT_EQ(Markers()[1], SlotFree);
    EXPECT_TRUE(WaveOutHeaders[0].dwFlags & WHDR_INQUEUE);
    EXPECT_EQ(waveOutClose(WaveOutHandle), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(WaveOutHandle, &WaveOutHeaders[1], sizeof(WAVEHDR)),
              MMSYSERR_NOERROR);

    EXPECT_EQ(waveOutUnprepareHeader(WaveOutHandle, &WaveOutHeaders[0], sizeof(WAVEHDR)),
              WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(WaveOutHandle, &WaveOutHeaders[0], sizeof(WAVEHDR)),
              WAVERR_STILLPLAYING);
    // Let go after the second refusal: done, and its completion delivered.
    sim::WaitIdle(sim::Direction::Out);
    EXPECT_TRUE(WaveOutHeaders[0].dwFlags & WHDR_DONE);
    EXPECT_EQ(Markers()[0], SlotFree);
    EXPECT_EQ(waveOutUnprepareHeader(WaveOutHandle, &WaveOutHeaders[0], sizeof(WAVEHDR)),
              MMSYSERR_NOERROR);

    // A refused close leaves the device open and working.
    sim::FailCalls(sim::Direction::Out, sim::Call::Close, Closes(), 1);
    EXPECT_EQ(waveOutClose(WaveOutHandle), MMSYSERR_ERROR);
    EXPECT_TRUE(sim::IsOpen(sim::Direction::Out));
    EXPECT_EQ(waveOutReset(WaveOutHandle), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(WaveOutHandle), MMSYSERR_NOERROR);
    EXPECT_FALSE(sim::IsOpen(sim::Direction::Out));
}

} // namespace
