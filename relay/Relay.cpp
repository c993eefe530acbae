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

void StartRelay(THiResTimer& pumpTimer, const std::string& deviceName, int formatRow) {
    if (formatRow < 0 || formatRow >= static_cast<int>(AudioFormats.size()))
        return;
    const TAudioFormat& format = AudioFormats[static_cast<std::size_t>(formatRow)];
    if (!OpenWaveOut(AnsiToWide(deviceName), format.Channels, format.SamplesPerSec,
                     format.BitsPerSample))
        return;
    // Capture only feeds an open playback device; if it fails, playback
    // idles, and with nothing to pump the pump stays off.
    if (!OpenWaveIn(WideString(), format.Channels, format.SamplesPerSec, format.BitsPerSample))
        return;
    // The pump is on before the first block is recorded, and a pump that
    // cannot be had undoes the opens before anything is recorded: the
    // program then holds no device it cannot use.
    try {
        pumpTimer.SetEnabled(true);
    } catch (...) {
        StopRelay(pumpTimer);
        throw;
    }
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
