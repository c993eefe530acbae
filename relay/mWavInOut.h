// The audio relay's devices and queue: the format description, device lookup
// by product name, the five playback slots, the captured-block queue and the
// five circulating capture buffers.
//
// Threads: open, start, stop and close run on the user-interface thread; the
// capture callback appends to the queue on a wave-driver thread; the pump
// takes from the queue and plays on the timer's worker thread; the playback
// callback frees slots on a wave-driver thread. Every word shared between
// them without the queue's lock is atomic.
//
// What the callbacks do on the driver's thread. The wave interface's
// documentation allows only a few system calls in a driver callback, among
// them EnterCriticalSection, LeaveCriticalSection and SetEvent, and warns
// that other wave calls may deadlock. The playback callback only stores a
// slot's marker (an atomic store, no call). The capture callback:
//  - copies the buffer into a new block, allocating it: the design's, so that
//    the buffer goes straight back; a failed allocation loses the buffer's
//    sound, as a full queue does;
//  - takes the queue's lock to append the block and the re-queue lock to hand
//    the buffer back: both critical sections, made before any device is
//    opened (std::mutex under MinGW's posix threads is a winpthreads object
//    that its first lock makes, which would be on the driver's thread);
//  - hands the buffer back with waveInAddBuffer, which the documentation's
//    list leaves out: the design's, so that no other thread has to re-queue
//    buffers (Wine's driver takes it).
// The relay's trace hook, when a benchmark sets one, must not wait either.
#pragma once

#include "CriticalSection.h"
#include "WideText.h"
#include "WinApi.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

inline constexpr int WaveBufferCount = 5;
// The largest buffer any offered format needs: 1280 bytes is 7.26 ms of
// 16-bit stereo at 44100 Hz.
inline constexpr DWORD WaveBufferCapacity = 1280;
// A slot's dwUser while it is free; while at the device it holds its number.
inline constexpr DWORD_PTR SlotFree = static_cast<DWORD_PTR>(-1);
// About 73 ms of sound may wait; beyond that new sound is dropped.
inline constexpr int MaxQueuedBlocks = 10;
// A block is played when its largest sample reaches this value: about 30 dB
// below full scale (20 log10(984 / 32767) = -30.4 dB), so a silent input's
// hiss stays out while sound that is meant to be heard passes.
inline constexpr int GateThreshold = 984;

// A device state word, one per direction.
enum : std::int32_t { stClosed = 0, stAttempted = -1, stOpen = 1 };
using TDeviceState = std::atomic<std::int32_t>;

enum class TWaveDirection { In, Out };

// ---- format and device lookup ----------------------------------------------

void FillWaveFormat(WAVEFORMATEX& format, WORD channels, DWORD rate, WORD bits);

// Every buffer holds 640/88200 of a second whatever the format, so all four
// formats move sound in steps of about 7.26 ms. The open calls refuse a format
// for which this exceeds WaveBufferCapacity: the storage is fixed.
constexpr DWORD WaveBufferBytes(WORD channels, DWORD rate) {
    return static_cast<DWORD>(channels * WaveBufferCapacity * rate) / 88200u;
}

// The buffer headers of both directions. The slot markers in dwUser are
// shared with the playback callback through std::atomic_ref, which needs more
// alignment than the system's byte-packed WAVEHDR promises: the arrays are
// aligned for it, and since the record's size and dwUser's offset are
// multiples of it, every header's dwUser is aligned too.
inline constexpr std::size_t WaveHeaderAlignment =
    std::max(alignof(WAVEHDR), std::atomic_ref<DWORD_PTR>::required_alignment);
static_assert(offsetof(WAVEHDR, dwUser) % std::atomic_ref<DWORD_PTR>::required_alignment == 0);
static_assert(sizeof(WAVEHDR) % std::atomic_ref<DWORD_PTR>::required_alignment == 0);
static_assert(std::atomic_ref<DWORD_PTR>::is_always_lock_free,
              "a driver thread must never wait for a slot marker");

// The product name of a device of the direction, up to its first NUL; false
// when its capabilities cannot be read.
bool NameOf(TWaveDirection direction, UINT id, WideString& name);

// Opens the device of the direction named `name` (empty: the system's default)
// into WaveInHandle or WaveOutHandle. Answers MMSYSERR_NOERROR when open.
MMRESULT FindDeviceId(const WideString& name, TWaveDirection direction, WORD channels, DWORD rate,
                      WORD bits);

// ---- playback ----------------------------------------------------------------

extern TDeviceState WaveOutState;
extern HWAVEOUT WaveOutHandle;
alignas(WaveHeaderAlignment) extern WAVEHDR WaveOutHeaders[WaveBufferCount];

bool OpenWaveOut(const WideString& name, WORD channels, DWORD rate, WORD bits);
void PlayBlock(const void* data, std::int32_t size);
// Resets the device, unprepares the slots (waiting up to a second for one the
// driver still holds) and closes it; only while open. WaveOutState becomes
// stClosed only when the close succeeds. The caller makes sure PlayBlock is
// not running.
void CloseWaveOut();
// The driver passes the playback device's handle as `device`. Like the
// capture callback it lets no exception out into the driver's frames.
void CALLBACK WaveOutCallback(HDRVR device, UINT message, DWORD_PTR instance, DWORD_PTR parameter1,
                              DWORD_PTR parameter2) noexcept;

// ---- captured-block queue ----------------------------------------------------

// A copy of the bytes of one recorded buffer.
class TCapturedBlock {
public:
    TCapturedBlock(const void* data, std::size_t size);
    ~TCapturedBlock();
    TCapturedBlock(const TCapturedBlock&) = delete;
    TCapturedBlock& operator=(const TCapturedBlock&) = delete;

    const std::uint8_t* Data() const { return bytes_.data(); }
    std::int64_t Size() const { return static_cast<std::int64_t>(bytes_.size()); }

    // Blocks in existence, for checking that every block is freed.
    static std::int64_t Live();

private:
    std::vector<std::uint8_t> bytes_;
};

struct TWaveInRec {
    TDeviceState State{stClosed};
    std::deque<std::unique_ptr<TCapturedBlock>> Blocks; // oldest first; changed under Lock
    std::atomic<int> Count{0}; // Blocks' size, for the checks made without Lock
    TCriticalSection Lock;
};

// Created at start-up and never destroyed: driver threads may still call in
// while the process ends.
extern TWaveInRec& WaveIn;

// Appends a copy of the bytes, unless MaxQueuedBlocks are waiting or the
// copy cannot be allocated: then the bytes are lost.
void PushBlock(const void* data, std::int32_t size) noexcept;
std::unique_ptr<TCapturedBlock> PopBlock();
void ClearBlocks();

// ---- capture -----------------------------------------------------------------

extern HWAVEIN WaveInHandle;
alignas(WaveHeaderAlignment) extern WAVEHDR WaveInHeaders[WaveBufferCount];
extern std::atomic<bool> CaptureStopping;

// False when the device cannot be opened or a buffer cannot be prepared and
// queued; a device that was opened is then closed again, its buffers taken
// back and unprepared, and WaveIn.State stays stAttempted (never retried).
bool OpenWaveIn(const WideString& name, WORD channels, DWORD rate, WORD bits);
void StartWaveIn();
void StopWaveIn();
void CloseWaveIn();
// The driver passes the recording device's handle as `device`. A block that
// cannot be allocated is dropped, as with a full queue, and the buffer still
// goes back to the device: nothing unwinds into the driver's frames.
void CALLBACK WaveInCallback(HDRVR device, UINT message, DWORD_PTR instance, DWORD_PTR parameter1,
                             DWORD_PTR parameter2) noexcept;
