#include "Relay.h"

#include "AudioFormats.h"
#include "CodePageText.h"
#include "Pump.h"
#include "mWavInOut.h"

#include <algorithm>
#include <utility>

// Every offered format's buffers fit the fixed storage; the open calls would
// refuse one that did not.
static_assert(std::ranges::all_of(AudioFormats, [](const TAudioFormat& format) {
    return WaveBufferBytes(format.Channels, format.SamplesPerSec) <= WaveBufferCapacity;
}));

void StartRelay(const std::string& deviceName, int formatRow) {
    if (formatRow < 0 || formatRow >= static_cast<int>(AudioFormats.size()))
        return;
    const TAudioFormat& format = AudioFormats[static_cast<std::size_t>(formatRow)];
    if (!OpenWaveOut(AnsiToWide(deviceName), format.Channels, format.SamplesPerSec,
                     format.BitsPerSample))
        return;
    // Capture only feeds an open playback device; if it fails, playback idles.
    OpenWaveIn(WideString(), format.Channels, format.SamplesPerSec, format.BitsPerSample);
    StartWaveIn();
}

void StopRelay(THiResTimer& pumpTimer) {
    pumpTimer.SetEnabled(false);
    StopWaveIn();
    CloseWaveIn();
    CloseWaveOut();
}

void SetUpPumpTimer(THiResTimer& timer, TNotifyEvent pump) {
    timer.SetInterval(5);
    timer.SetResolution(5);
    timer.SetOnTimer(std::move(pump));
}

void SetUpPumpTimer(THiResTimer& timer) {
    SetUpPumpTimer(timer, [](void*) { RunPump(); });
}
