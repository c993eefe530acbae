// Sound helpers for the relay's tests under Wine: devices found by name, a
// loud tone played into a device, and a listener that records a device and
// keeps its loudest sample.
#pragma once

#include "mWavInOut.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace wine_sound {

// The largest magnitude among the samples, by a plain loop of the tests' own:
// what decides whether sound arrived must not be the product's peak scan,
// which the same tests judge.
inline int LoudestSample(const std::int16_t* samples, std::size_t count) {
    int loudest = 0;
    for (std::size_t i = 0; i < count; ++i)
        loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
    return loudest;
}

// The number of the device of that name, WAVE_MAPPER when there is none.
template <typename Caps, typename Count, typename GetCaps>
inline UINT DeviceNamed(const wchar_t* name, Count count, GetCaps getCaps) {
    for (UINT id = 0; id < count(); ++id) {
        Caps caps{};
        if (getCaps(id, &caps, sizeof caps) == MMSYSERR_NOERROR &&
            std::wstring(caps.szPname) == name)
            return id;
    }
    return WAVE_MAPPER;
}

inline UINT OutputNamed(const wchar_t* name) {
    return DeviceNamed<WAVEOUTCAPSW>(name, waveOutGetNumDevs, waveOutGetDevCapsW);
}

inline UINT InputNamed(const wchar_t* name) {
    return DeviceNamed<WAVEINCAPSW>(name, waveInGetNumDevs, waveInGetDevCapsW);
}

inline WAVEFORMATEX Stereo44100() {
    WAVEFORMATEX f;
    FillWaveFormat(f, 2, 44100, 16);
    return f;
}

// Plays a loud 1 kHz tone into a device for as long as the test runs.
class TonePlayer {
public:
    // How long the tone plays.
    static constexpr std::chrono::seconds Length{10};

    explicit TonePlayer(UINT device) : samples_(2 * 44100 * Length.count()) {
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
        const int peak = LoudestSample(samples, header.dwBytesRecorded / 2);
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

} // namespace wine_sound
