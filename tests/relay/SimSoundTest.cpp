// The simulated sound system is never kinder than Windows: a wait for the
// driver that would hang on Windows stops the test, with a message naming the
// wait, instead of giving up after a while and reporting success.
#include "SimSound.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::mutex SharedLock; // what the blocking callback needs and the test holds

void CALLBACK BlockingCallback(HDRVR, UINT message, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    if (message == WIM_DATA)
        std::lock_guard held(SharedLock);
}

void CALLBACK IgnoringCallback(HDRVR, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

void CALLBACK ResettingCallback(HDRVR device, UINT message, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    if (message == WIM_DATA)
        waveInReset(reinterpret_cast<HWAVEIN>(device));
}

void CALLBACK ClosingCallback(HDRVR device, UINT message, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    if (message == WIM_DATA)
        waveInClose(reinterpret_cast<HWAVEIN>(device));
}

// A recording device with one buffer queued, started.
class Recording {
public:
    explicit Recording(LPDRVCALLBACK callback) : data_(320) {
        sim::Reset();
        sim::AddDevice(sim::Direction::In, u"Microphone");
        const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
        header_.lpData = data_.data();
        header_.dwBufferLength = static_cast<DWORD>(data_.size());
        if (waveInOpen(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(callback), 0,
                       CALLBACK_FUNCTION) != MMSYSERR_NOERROR ||
            waveInPrepareHeader(device_, &header_, sizeof header_) != MMSYSERR_NOERROR ||
            waveInAddBuffer(device_, &header_, sizeof header_) != MMSYSERR_NOERROR ||
            waveInStart(device_) != MMSYSERR_NOERROR)
            std::abort();
    }
    HWAVEIN Device() const { return device_; }

private:
    std::vector<char> data_;
    WAVEHDR header_{};
    HWAVEIN device_{};
};

TEST(SimSoundDeathTest, AResetWaitingForACallbackThatNeverReturnsStopsTheTest) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Recording recording(&BlockingCallback);
            sim::SetDriverBound(300ms);
            // The classic deadlock: the resetting thread holds what the
            // callback of a returned buffer needs.
            std::lock_guard held(SharedLock);
            waveInReset(recording.Device());
        },
        "waveInReset: the callback did not return");
}

struct FromCallbackCase {
    const char* what;
    LPDRVCALLBACK callback;
    const char* message;
};

class SimSoundFromCallbackDeathTest : public ::testing::TestWithParam<FromCallbackCase> {};

TEST_P(SimSoundFromCallbackDeathTest, StopsTheTestAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Recording recording(GetParam().callback);
            sim::CompleteCapture(1);
        },
        GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, SimSoundFromCallbackDeathTest,
    ::testing::Values(FromCallbackCase{"reset", &ResettingCallback,
                                       "waveInReset: called from the device's own callback"},
                      FromCallbackCase{"close", &ClosingCallback,
                                       "waveInClose: called from the device's own callback"}),
    [](const ::testing::TestParamInfo<FromCallbackCase>& param) { return param.param.what; });

// Opens a device of the direction and prepares a header whose flags are
// already `flags`.
void PrepareWithFlags(sim::Direction direction, DWORD flags) {
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    const auto ignoring = reinterpret_cast<DWORD_PTR>(&IgnoringCallback);
    sim::Reset();
    sim::AddDevice(direction, u"Device");
    std::vector<char> data(320);
    WAVEHDR header{};
    header.lpData = data.data();
    header.dwBufferLength = static_cast<DWORD>(data.size());
    header.dwFlags = flags;
    if (direction == sim::Direction::In) {
        HWAVEIN device{};
        if (waveInOpen(&device, WAVE_MAPPER, &format, ignoring, 0, CALLBACK_FUNCTION) ==
            MMSYSERR_NOERROR)
            waveInPrepareHeader(device, &header, sizeof header);
    } else {
        HWAVEOUT device{};
        if (waveOutOpen(&device, WAVE_MAPPER, &format, ignoring, 0, CALLBACK_FUNCTION) ==
            MMSYSERR_NOERROR)
            waveOutPrepareHeader(device, &header, sizeof header);
    }
}

// A header must come to a prepare with no flags set, as the interface asks:
// one with flags left over, in either direction, stops the test with a
// message naming the call.
TEST(SimSoundDeathTest, APrepareOfAHeaderWithFlagsSetStopsTheTest) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(PrepareWithFlags(sim::Direction::In, WHDR_DONE),
                 "waveInPrepareHeader: the header's dwFlags are 0x1; they must be 0 before a "
                 "prepare");
    EXPECT_DEATH(PrepareWithFlags(sim::Direction::Out, WHDR_PREPARED),
                 "waveOutPrepareHeader: the header's dwFlags are 0x2; they must be 0 before a "
                 "prepare");
}

} // namespace
