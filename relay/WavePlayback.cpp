// Playback through five slots. A slot's dwUser is its only marker: SlotFree
// while free, its own number while at the device. The pump claims slots (one
// thread), the driver's completion frees them, so the marker needs no lock,
// only atomic access.
#include "mWavInOut.h"

#include "BlockCopy.h"
#include "BufferRelease.h"
#include "RelayTrace.h"

#include <atomic>
#include <cstddef>

TDeviceState WaveOutState{stClosed};
HWAVEOUT WaveOutHandle{};
alignas(WaveHeaderAlignment) WAVEHDR WaveOutHeaders[WaveBufferCount];
alignas(16) static unsigned char WaveOutBuffers[WaveBufferCount][WaveBufferCapacity];

// The slot markers go through std::atomic_ref, so every header's dwUser must
// be aligned for it. The array carries that alignment (GCC's __alignof__ of a
// variable sees its alignas); what WaveHeaderAlignment derives it from is the
// system's byte-packed WAVEHDR, held here to the layout each Windows build
// expects before its tests run it.
static_assert(__alignof__(WaveOutHeaders) >= std::atomic_ref<DWORD_PTR>::required_alignment);
#ifdef _WIN32
static_assert(alignof(WAVEHDR) == 1, "the system's WAVEHDR is byte-packed");
#ifdef _WIN64
static_assert(sizeof(WAVEHDR) == 48);
static_assert(offsetof(WAVEHDR, dwUser) == 16);
static_assert(std::atomic_ref<DWORD_PTR>::required_alignment == 8);
#else
static_assert(sizeof(WAVEHDR) == 32);
static_assert(offsetof(WAVEHDR, dwUser) == 12);
static_assert(std::atomic_ref<DWORD_PTR>::required_alignment == 4);
#endif
static_assert(WaveHeaderAlignment == std::atomic_ref<DWORD_PTR>::required_alignment);
#endif

namespace {

std::atomic_ref<DWORD_PTR> Marker(WAVEHDR& slot) {
    return std::atomic_ref<DWORD_PTR>(slot.dwUser);
}

} // namespace

bool OpenWaveOut(const WideString& name, WORD channels, DWORD rate, WORD bits) {
    const bool wasOpen = WaveOutState == stOpen;
    if (WaveOutState != stClosed)
        return wasOpen;
    WaveOutState = stAttempted;

    // The slots' storage is fixed: a format whose buffers would not fit is
    // refused before a device is opened for it.
    const DWORD length = WaveBufferBytes(channels, rate);
    if (length > WaveBufferCapacity)
        return false;
    if (FindDeviceId(name, TWaveDirection::Out, channels, rate, bits) != MMSYSERR_NOERROR)
        return false;

    // A slot whose preparation fails is refused on its first write and stays
    // claimed: it drops out, the others carry on.
    for (int i = 0; i < WaveBufferCount; ++i) {
        WAVEHDR& slot = WaveOutHeaders[i];
        slot.lpData = reinterpret_cast<LPSTR>(WaveOutBuffers[i]);
        slot.dwBufferLength = length;
        Marker(slot).store(SlotFree);
        slot.dwFlags = 0;
        waveOutPrepareHeader(WaveOutHandle, &slot, sizeof(WAVEHDR));
    }
    WaveOutState = stOpen;
    return true;
}

void PlayBlock(const void* data, std::int32_t size) {
    if (WaveOutState != stOpen)
        return;
    // Nothing larger than a slot is ever played, whoever asks.
    if (size < 0 || static_cast<DWORD>(size) > WaveBufferCapacity)
        return;
    for (int i = 0; i < WaveBufferCount; ++i) {
        WAVEHDR& slot = WaveOutHeaders[i];
        if (Marker(slot).load() != SlotFree)
            continue;
        Marker(slot).store(static_cast<DWORD_PTR>(i));
        BlockCopy(slot.lpData, data, size);
        ClearMmxState();
        slot.dwBufferLength = static_cast<DWORD>(size);
        TraceRelay(TRelayStep::Written, i);
        waveOutWrite(WaveOutHandle, &slot, sizeof(WAVEHDR));
        return;
    }
    TraceRelay(TRelayStep::NoSlot);
}

// Run once the pump is off, so no slot is claimed meanwhile. The reset hands
// back every slot still at the device, which must happen before the slots can
// be unprepared and the device closed. A device closed before the process
// ends also spares Wine's teardown from stopping a stream that is still
// playing, which now and then crashes it. A device whose close is refused is
// still open, and says so.
void CloseWaveOut() {
    if (WaveOutState != stOpen)
        return;
    waveOutReset(WaveOutHandle);
    UnprepareWithinBound(WaveOutHeaders, WaveBufferCount, [](WAVEHDR& slot) {
        return waveOutUnprepareHeader(WaveOutHandle, &slot, sizeof(WAVEHDR));
    });
    if (waveOutClose(WaveOutHandle) == MMSYSERR_NOERROR)
        WaveOutState = stClosed;
}

void CALLBACK WaveOutCallback(HDRVR, UINT message, DWORD_PTR, DWORD_PTR parameter1,
                              DWORD_PTR) noexcept {
    if (message != WOM_DONE || parameter1 == 0)
        return;
    auto& played = *reinterpret_cast<WAVEHDR*>(parameter1);
    const DWORD_PTR n = std::atomic_ref<DWORD_PTR>(played.dwUser).load();
    TraceRelay(TRelayStep::SlotDone, static_cast<std::int64_t>(n));
    // A number that names no slot frees nothing.
    if (n < static_cast<DWORD_PTR>(WaveBufferCount))
        Marker(WaveOutHeaders[n]).store(SlotFree);
}
