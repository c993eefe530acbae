// The relay against the system's wave interface, inside a private sound
// server whose devices are Mic_In (its monitor is the default recording
// device), Cable_Out and Speakers. The test feeds Mic_In itself, through a
// playback stream of its own, and listens to Cable_Out through its monitor.
#include "Pump.h"
#include "mWavInOut.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The number of the device of that name, WAVE_MAPPER when there is none.
template <typename Caps, typename Count, typename GetCaps>
UINT DeviceNamed(const wchar_t* name, Count count, GetCaps getCaps) {
    for (UINT id = 0; id < count(); ++id) {
        Caps caps{};
        if (getCaps(id, &caps, sizeof caps) == MMSYSERR_NOERROR &&
            std::wstring(caps.szPname) == name)
            return id;
    }
    return WAVE_MAPPER;
}

UINT OutputNamed(const wchar_t* name) {
    return DeviceNamed<WAVEOUTCAPSW>(name, waveOutGetNumDevs, waveOutGetDevCapsW);
}

UINT InputNamed(const wchar_t* name) {
    return DeviceNamed<WAVEINCAPSW>(name, waveInGetNumDevs, waveInGetDevCapsW);
}

WAVEFORMATEX Stereo44100() {
    WAVEFORMATEX f;
    FillWaveFormat(f, 2, 44100, 16);
    return f;
}

// Plays a loud 1 kHz tone into a device for as long as the test runs.
class TonePlayer {
public:
    explicit TonePlayer(UINT device) : samples_(2 * 44100 * 10) {
        for (std::size_t i = 0; i < samples_.size(); i += 2)
            samples_[i] = samples_[i + 1] = static_cast<std::int16_t>(
                16000 * std::sin(2 * 3.14159265 * 1000 * (i / 2) / 44100.0));
        const WAVEFORMATEX f = Stereo44100();
        ok_ = waveOutOpen(&handle_, device, &f, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR;
        header_.lpData = reinterpret_cast<LPSTR>(samples_.data());
        header_.dwBufferLength = static_cast<DWORD>(samples_.size() * 2);
        ok_ = ok_ && waveOutPrepareHeader(handle_, &header_, sizeof header_) == MMSYSERR_NOERROR &&
              waveOutWrite(handle_, &header_, sizeof header_) == MMSYSERR_NOERROR;
    }
    ~TonePlayer() {
        if (handle_ != nullptr) {
            waveOutReset(handle_);
            waveOutUnprepareHeader(handle_, &header_, sizeof header_);
            waveOutClose(handle_);
        }
    }
    bool Ok() const { return ok_; }

private:
    std::vector<std::int16_t> samples_;
    HWAVEOUT handle_{};
    WAVEHDR header_{};
    bool ok_ = false;
};

// Records a device into buffers it keeps, and reports the loudest sample so far.
class Listener {
public:
    explicit Listener(UINT device) : buffers_(8, std::vector<std::int16_t>(4410)), headers_(8) {
        const WAVEFORMATEX f = Stereo44100();
        ok_ = waveInOpen(&handle_, device, &f, reinterpret_cast<DWORD_PTR>(&Callback),
                         reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) == MMSYSERR_NOERROR;
        for (std::size_t i = 0; ok_ && i < headers_.size(); ++i) {
            headers_[i].lpData = reinterpret_cast<LPSTR>(buffers_[i].data());
            headers_[i].dwBufferLength = static_cast<DWORD>(buffers_[i].size() * 2);
            ok_ = waveInPrepareHeader(handle_, &headers_[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR &&
                  waveInAddBuffer(handle_, &headers_[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
        }
        ok_ = ok_ && waveInStart(handle_) == MMSYSERR_NOERROR;
    }
    ~Listener() {
        if (handle_ != nullptr) {
            stopping_ = true;
            waveInReset(handle_);
            for (WAVEHDR& h : headers_)
                waveInUnprepareHeader(handle_, &h, sizeof h);
            waveInClose(handle_);
        }
    }
    bool Ok() const { return ok_; }
    int Peak() const { return peak_; }

private:
    static void CALLBACK Callback(HWAVEIN device, UINT message, DWORD_PTR self, DWORD_PTR p1,
                                  DWORD_PTR) {
        if (message != WIM_DATA)
            return;
        auto& listener = *reinterpret_cast<Listener*>(self);
        auto& header = *reinterpret_cast<WAVEHDR*>(p1);
        const auto* samples = reinterpret_cast<const std::int16_t*>(header.lpData);
        const int peak = MaxSample(samples, static_cast<std::int32_t>(header.dwBytesRecorded / 2));
        if (peak > listener.peak_)
            listener.peak_ = peak;
        if (!listener.stopping_)
            waveInAddBuffer(device, &header, sizeof header);
    }

    std::vector<std::vector<std::int16_t>> buffers_;
    std::vector<WAVEHDR> headers_;
    HWAVEIN handle_{};
    std::atomic<int> peak_{0};
    std::atomic<bool> stopping_{false};
    bool ok_ = false;
};

class WineRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        WaveOutState = stClosed;
        WaveIn.State = stClosed;
    }
};

TEST_F(WineRelayTest, PlaybackIsFoundByItsExactName) {
    ASSERT_NE(OutputNamed(L"Cable_Out"), WAVE_MAPPER) << "the rig's devices are not listed";
    EXPECT_FALSE(OpenWaveOut(L"cable_out", 2, 44100, 16));
    EXPECT_EQ(WaveOutState, stAttempted);
    WaveOutState = stClosed;
    EXPECT_TRUE(OpenWaveOut(L"Cable_Out", 2, 44100, 16));
    EXPECT_EQ(WaveOutState, stOpen);
}

TEST_F(WineRelayTest, LoudSoundFromTheDefaultRecordingDeviceReachesCableOut) {
    Listener cable(InputNamed(L"Monitor of Cable_Out"));
    ASSERT_TRUE(cable.Ok());
    ASSERT_TRUE(OpenWaveOut(L"Cable_Out", 2, 44100, 16));
    ASSERT_TRUE(OpenWaveIn(L"", 2, 44100, 16));
    TonePlayer tone(OutputNamed(L"Mic_In"));
    ASSERT_TRUE(tone.Ok());

    std::atomic<bool> pumping{true};
    std::atomic<int> pumped{0};
    std::thread pump([&] {
        while (pumping) {
            pumped += WaveIn.Count.load();
            RunPump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto start = Clock::now();
    StartWaveIn();
    // Generous bounds: these wait for the sound, they do not time it.
    while (pumped == 0 && Clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto flowing = Clock::now() - start;
    while (cable.Peak() < 10000 && Clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto arrived = Clock::now() - start;
    pumping = false;
    pump.join();
    StopWaveIn();
    CloseWaveIn();

    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    std::printf("blocks flowing after %lld ms, loud sound at Cable_Out after %lld ms\n",
                static_cast<long long>(duration_cast<milliseconds>(flowing).count()),
                static_cast<long long>(duration_cast<milliseconds>(arrived).count()));
    EXPECT_GT(pumped.load(), 0) << "no recorded block reached the queue";
    EXPECT_GE(cable.Peak(), 10000) << "the tone did not arrive at Cable_Out";
    EXPECT_EQ(WaveIn.State, stClosed);
    EXPECT_EQ(TCapturedBlock::Live(), 0);
}

} // namespace
