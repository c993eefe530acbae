#include "AudioFormats.h"
#include "RelayFixture.h"
#include "WaveResultText.h"

#include <utility>

struct FormatRow {
    int row;
    DWORD bufferBytes;
    WORD blockAlign;
    DWORD avgBytesPerSec;
};

class FormatRowTest : public ::testing::TestWithParam<FormatRow> {};

TEST_P(FormatRowTest, DescribesTheRowAndSizesItsBuffers) {
    const FormatRow r = GetParam();
    const TAudioFormat& f = AudioFormats[r.row];
    WAVEFORMATEX w;
    std::memset(&w, 0xCD, sizeof w);
    FillWaveFormat(w, f.Channels, f.SamplesPerSec, f.BitsPerSample);
    EXPECT_EQ(w.wFormatTag, 1);
    EXPECT_EQ(w.nChannels, f.Channels);
    EXPECT_EQ(w.nSamplesPerSec, f.SamplesPerSec);
    EXPECT_EQ(w.wBitsPerSample, 16);
    EXPECT_EQ(w.nBlockAlign, r.blockAlign);
    EXPECT_EQ(w.nAvgBytesPerSec, r.avgBytesPerSec);
    EXPECT_EQ(w.cbSize, 0);
    EXPECT_EQ(WaveBufferBytes(f.Channels, f.SamplesPerSec), r.bufferBytes);
    EXPECT_LE(r.bufferBytes, WaveBufferCapacity);
}

INSTANTIATE_TEST_SUITE_P(FourRows, FormatRowTest,
                         ::testing::Values(FormatRow{0, 320, 2, 44100}, FormatRow{1, 640, 4, 88200},
                                           FormatRow{2, 640, 2, 88200},
                                           FormatRow{3, 1280, 4, 176400}));

TEST(WaveFormat, ListTextsAreTheOfferedFormats) {
    EXPECT_STREQ(AudioFormats[0].Text, "1Chanel,22050Hz,16bits");
    EXPECT_STREQ(AudioFormats[1].Text, "2Chanel,22050Hz,16bits");
    EXPECT_STREQ(AudioFormats[2].Text, "1Chanel,44100Hz,16bits");
    EXPECT_STREQ(AudioFormats[3].Text, "2Chanel,44100Hz,16bits");
}

TEST(WaveFormat, ArithmeticStaysInItsWidths) {
    WAVEFORMATEX w;
    // 4096 channels of 16 bits: the product wraps to 0 in 16 bits.
    FillWaveFormat(w, 4096, 8000, 16);
    EXPECT_EQ(w.nBlockAlign, 0);
    // 2 × 1280 × 2,000,000 overflows 32 bits; only the low 32 bits are divided.
    EXPECT_EQ(WaveBufferBytes(2, 2000000), static_cast<DWORD>(2u * 1280u * 2000000u) / 88200u);
}

// ---- buffer capacity ------------------------------------------------------------

struct CapacityCase {
    WORD channels;
    DWORD rate;
    bool fits; // WaveBufferBytes within the 1280 bytes of each buffer's storage
};

class BufferCapacityTest : public RelayTest, public ::testing::WithParamInterface<CapacityCase> {};

// A format whose buffers would be longer than their fixed storage is refused
// by both open calls before any device is opened, so no driver is ever told a
// buffer is longer than the memory behind it.
TEST_P(BufferCapacityTest, OpenCallsRefuseAFormatWhoseBuffersWouldNotFit) {
    const CapacityCase c = GetParam();
    AddStandardDevices();
    EXPECT_EQ(OpenWaveOut(Wide(u"Cable_Out"), c.channels, c.rate, 16), c.fits);
    EXPECT_EQ(OpenWaveIn(WideString(), c.channels, c.rate, 16), c.fits);
    EXPECT_EQ(sim::OpenCount(sim::Direction::Out), c.fits ? 1 : 0);
    EXPECT_EQ(sim::OpenCount(sim::Direction::In), c.fits ? 1 : 0);
    EXPECT_EQ(WaveOutState, c.fits ? stOpen : stAttempted);
    EXPECT_EQ(WaveIn.State, c.fits ? stOpen : stAttempted);
    for (const WAVEHDR& header : WaveOutHeaders)
        EXPECT_LE(header.dwBufferLength, WaveBufferCapacity);
    for (const WAVEHDR& header : WaveInHeaders)
        EXPECT_LE(header.dwBufferLength, WaveBufferCapacity);
    StopWaveIn();
    CloseWaveIn();
}

INSTANTIATE_TEST_SUITE_P(
    Formats, BufferCapacityTest,
    ::testing::Values(CapacityCase{2, 44100, true}, CapacityCase{1, 88200, true},
                      CapacityCase{2, 44101, true}, // 1280.03 bytes: the fraction is dropped
                      CapacityCase{2, 44200, false}, CapacityCase{2, 48000, false},
                      CapacityCase{1, 96000, false},
                      CapacityCase{2, 2000000, false})); // wraps in 32 bits, still too long

// ---- device lookup ------------------------------------------------------------

// Results are compared by name, so a failure says which code came.
class DeviceLookupTest : public RelayTest {
protected:
    static std::string OpenOut(const char16_t* name) {
        return WaveResultText(FindDeviceId(Wide(name), TWaveDirection::Out, 2, 44100, 16));
    }
    static std::string OpenIn(const char16_t* name) {
        return WaveResultText(FindDeviceId(Wide(name), TWaveDirection::In, 1, 22050, 16));
    }
};

TEST_F(DeviceLookupTest, EmptyNameOpensTheDefaultDevice) {
    sim::AddDevice(sim::Direction::Out, u"Speakers");
    sim::AddDevice(sim::Direction::Out, u"Cable_Out");
    sim::SetDefaultDevice(sim::Direction::Out, 1);
    ASSERT_EQ(OpenOut(u""), WaveResultText(MMSYSERR_NOERROR));
    EXPECT_EQ(sim::OpenedDevice(sim::Direction::Out), 1u);
    const WAVEFORMATEX f = sim::OpenedFormat(sim::Direction::Out);
    EXPECT_EQ(f.nChannels, 2);
    EXPECT_EQ(f.nSamplesPerSec, 44100u);
}

TEST_F(DeviceLookupTest, NoDevicesFailsEvenForTheDefault) {
    EXPECT_NE(OpenOut(u""), WaveResultText(MMSYSERR_NOERROR));
    EXPECT_NE(OpenIn(u""), WaveResultText(MMSYSERR_NOERROR));
    EXPECT_EQ(sim::OpenCount(sim::Direction::Out), 0);
    EXPECT_EQ(sim::CallCount(sim::Direction::Out, sim::Call::Open), 0);
}

struct LookupCase {
    const char16_t* requested;
    bool found;
    UINT device;
};

class DeviceNameTest : public DeviceLookupTest, public ::testing::WithParamInterface<LookupCase> {};

// Both directions look devices up by the same rule; a device whose
// capabilities cannot be read is passed over, though the failed call left its
// name in the record.
TEST_P(DeviceNameTest, MatchesProductNamesExactly) {
    for (const auto& [direction, simDirection] :
         {std::pair{TWaveDirection::Out, sim::Direction::Out},
          std::pair{TWaveDirection::In, sim::Direction::In}}) {
        SCOPED_TRACE(direction == TWaveDirection::In ? "recording" : "playback");
        sim::Reset();
        sim::AddDevice(simDirection, u"Speakers");
        sim::AddDevice(simDirection, u"Broken", false);
        sim::AddDevice(simDirection, u"Cable_Out");
        sim::AddDevice(simDirection, u"Cable_Out");
        // 32 code units fill szPname with no terminating NUL.
        sim::AddDevice(simDirection, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
        sim::AddDevice(simDirection, u"Caf\u00e9 \u266b");
        const LookupCase c = GetParam();
        const MMRESULT result = FindDeviceId(Wide(c.requested), direction, 2, 44100, 16);
        if (c.found) {
            ASSERT_EQ(WaveResultText(result), WaveResultText(MMSYSERR_NOERROR));
            EXPECT_EQ(sim::OpenedDevice(simDirection), c.device);
        } else {
            EXPECT_EQ(WaveResultText(result), WaveResultText(MMSYSERR_BADDEVICEID));
            EXPECT_FALSE(sim::IsOpen(simDirection));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, DeviceNameTest,
    ::testing::Values(LookupCase{u"Speakers", true, 0},
                      LookupCase{u"Cable_Out", true, 2}, // the lower of two namesakes
                      LookupCase{u"cable_out", false, 0}, LookupCase{u"Cable_Out ", false, 0},
                      LookupCase{u"Cable", false, 0},
                      LookupCase{u"Broken", false, 0}, // capabilities unreadable: passed over
                      LookupCase{u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", true, 4},
                      LookupCase{u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", false, 0},
                      LookupCase{u"Caf\u00e9 \u266b", true, 5}));

TEST_F(DeviceLookupTest, AFailedOpenOfTheFirstNamesakeIsNotRetriedOnTheSecond) {
    sim::AddDevice(sim::Direction::Out, u"Twin");
    sim::AddDevice(sim::Direction::Out, u"Twin");
    sim::FailCalls(sim::Direction::Out, sim::Call::Open, 0, 1, MMSYSERR_NOMEM);
    EXPECT_EQ(OpenOut(u"Twin"), WaveResultText(MMSYSERR_NOMEM));
    EXPECT_EQ(sim::CallCount(sim::Direction::Out, sim::Call::Open), 1);
    EXPECT_FALSE(sim::IsOpen(sim::Direction::Out));
}

TEST_F(DeviceLookupTest, CaptureLooksUpRecordingDevices) {
    sim::AddDevice(sim::Direction::In, u"Line In");
    sim::AddDevice(sim::Direction::In, u"Microphone");
    ASSERT_EQ(OpenIn(u"Microphone"), WaveResultText(MMSYSERR_NOERROR));
    EXPECT_EQ(sim::OpenedDevice(sim::Direction::In), 1u);
    EXPECT_FALSE(sim::IsOpen(sim::Direction::Out));
    waveInClose(WaveInHandle);
}
