// Capture through five buffers that circulate between the driver and the
// capture callback. The callback copies each filled buffer into the queue and
// hands it straight back to the driver, so recording never waits for the pump
// and no other thread has to re-queue buffers. Once a stop has begun the
// buffers the reset returns are not given back, so the device can be closed.
//
// The callback's look at the stop flag and its hand-back are one step under
// RequeueLock, and the stop raises the flag under it too: otherwise a callback
// that saw the flag clear could hand its buffer back after the reset, leaving
// it at the device, the close refused and later recordings queued after it.
#include "mWavInOut.h"

#include "BufferRelease.h"
#include "CriticalSection.h"
#include "RelayTrace.h"

#include <algorithm>
#include <atomic>
#include <mutex>

HWAVEIN WaveInHandle{};
alignas(WaveHeaderAlignment) WAVEHDR WaveInHeaders[WaveBufferCount];
// Declared like the playback slots and held to the same alignment (see
// WavePlayback.cpp), so a header's dwUser could be shared the same way.
static_assert(__alignof__(WaveInHeaders) >= std::atomic_ref<DWORD_PTR>::required_alignment);
std::atomic<bool> CaptureStopping{false};
alignas(16) static unsigned char WaveInBuffers[WaveBufferCount][WaveBufferCapacity];
// Never destroyed, like the queue's lock: a driver thread may still call in
// while the process ends.
static TCriticalSection& RequeueLock = *new TCriticalSection;

namespace {

// Stops recording and has the driver return every buffer it holds, through
// the callback, marked done. The flag is raised first, under RequeueLock, so
// that the callback does not give those buffers back.
void ResetCapture() {
    {
        std::lock_guard held(RequeueLock);
        CaptureStopping = true;
    }
    waveInReset(WaveInHandle);
    waveInStop(WaveInHandle);
}

// Unprepares the first `prepared` headers, waiting a bounded while for one
// the driver still holds after the reset, then closes the device: otherwise
// the close is refused and the recording device stays open for the rest of
// the run.
void ReleaseCapture(int prepared) {
    UnprepareWithinBound(WaveInHeaders, prepared, [](WAVEHDR& header) {
        return waveInUnprepareHeader(WaveInHandle, &header, sizeof(WAVEHDR));
    });
    waveInClose(WaveInHandle);
}

} // namespace

bool OpenWaveIn(const WideString& name, WORD channels, DWORD rate, WORD bits) {
    const bool wasOpen = WaveIn.State == stOpen;
    if (WaveIn.State != stClosed)
        return wasOpen;
    WaveIn.State = stAttempted;

    // The buffers' storage is fixed: a format whose buffers would not fit is
    // refused before a device is opened for it.
    const DWORD length = WaveBufferBytes(channels, rate);
    if (length > WaveBufferCapacity)
        return false;
    if (FindDeviceId(name, TWaveDirection::In, channels, rate, bits) != MMSYSERR_NOERROR)
        return false;

    for (int i = 0; i < WaveBufferCount; ++i) {
        WAVEHDR& header = WaveInHeaders[i];
        header.lpData = reinterpret_cast<LPSTR>(WaveInBuffers[i]);
        header.dwBufferLength = length;
        header.dwFlags = 0;
        const bool prepared =
            waveInPrepareHeader(WaveInHandle, &header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
        if (!prepared ||
            waveInAddBuffer(WaveInHandle, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            // Nothing would ever close a device left open here (stop and
            // close act only on an open capture), so it goes now, as a stop
            // and a close would take it: its buffers back, unprepared,
            // closed. The state stays attempted, so it is not tried again.
            // The empty blocks the reset returns go to the pump like any
            // other; the queue is cleared only while the pump is off.
            ResetCapture();
            ReleaseCapture(prepared ? i + 1 : i);
            return false;
        }
    }
    WaveIn.State = stOpen;
    return true;
}

void StartWaveIn() {
    if (WaveIn.State != stOpen)
        return;
    CaptureStopping = false;
    waveInStart(WaveInHandle);
}

void StopWaveIn() {
    if (WaveIn.State != stOpen)
        return;
    ResetCapture();
}

void CloseWaveIn() {
    if (WaveIn.State != stOpen)
        return;
    ReleaseCapture(WaveBufferCount);
    ClearBlocks();
    WaveIn.State = stClosed;
}

void CALLBACK WaveInCallback(HDRVR device, UINT message, DWORD_PTR, DWORD_PTR parameter1,
                             DWORD_PTR) noexcept {
    if (message != WIM_DATA || parameter1 == 0)
        return;
    auto& header = *reinterpret_cast<WAVEHDR*>(parameter1);
    // A driver that reports more than the buffer holds is believed only up to
    // the buffer's end.
    const DWORD recorded = std::min(header.dwBytesRecorded, header.dwBufferLength);
    PushBlock(header.lpData, static_cast<std::int32_t>(recorded));
    TraceRelay(TRelayStep::Captured, recorded);
    header.dwBytesRecorded = 0;
    std::lock_guard held(RequeueLock);
    if (!CaptureStopping)
        waveInAddBuffer(reinterpret_cast<HWAVEIN>(device), &header, sizeof(WAVEHDR));
}
