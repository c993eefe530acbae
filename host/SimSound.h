// Controls of the simulated sound system that serves the wave interface on the
// host. Tests name the devices, inject failures, choose how the driver runs,
// feed what the recording device hears and read back what playback was given.
//
// Each open device has one driver thread that calls the device's callback one
// message at a time, as a wave driver does. In Manual mode nothing completes
// until a test says so (CompleteCapture, CompletePlayback); in RealTime mode a
// recording buffer completes every buffer's duration and a written playback
// buffer after its duration; in Flat mode both complete as fast as possible.
#pragma once

#include "HostWinApi.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

enum class Direction { In, Out };
enum class Pace { Manual, RealTime, Flat };

// The calls a test can make fail. A close that fails leaves the device open,
// as a handle stays valid on Windows when its close is refused.
enum class Call { Open, Prepare, AddBuffer, Write, Unprepare, Close, Start, Count_ };

// What one waveOutWrite handed to the device, copied at the time of the call.
struct Written {
    std::vector<std::uint8_t> bytes; // lpData[0 .. dwBufferLength)
    DWORD bufferLength;
    DWORD_PTR user;
    const WAVEHDR* header;
};

// Closes every open device (joining its driver), removes all devices, clears
// faults, records and counters, and sets the Manual pace.
void Reset();

// Adds a device; the first device of a direction is its default (WAVE_MAPPER).
// A device whose capabilities are unreadable answers waveXxxGetDevCapsW with an
// error, leaving its name in the record all the same.
UINT AddDevice(Direction direction, const std::u16string& name, bool capsReadable = true);
void SetDefaultDevice(Direction direction, UINT id);

// Calls of the given kind numbered first+1 .. first+count (counted from Reset,
// per kind and direction) fail with the code; count < 0 fails every later one.
void FailCalls(Direction direction, Call call, int first, int count,
               MMRESULT code = MMSYSERR_ERROR);
int CallCount(Direction direction, Call call);

void SetPace(Pace pace);

// Bytes the recording device hears next, consumed as buffers complete; when
// they run out, the device records silence (zeros).
void Feed(const void* bytes, std::size_t size);
// Replaces the fed bytes by a generator called on the driver thread for each
// completing buffer; it fills the buffer and returns dwBytesRecorded.
void SetCaptureSource(std::function<DWORD(std::uint8_t* buffer, DWORD length)> source);
// Bytes the reset reports as recorded in the oldest queued buffer.
void SetResetFill(DWORD bytes);

// The next reset of the direction returns leaving the oldest `count` queued
// buffers at the device, as a driver does that lets go of the buffer it is
// playing or filling only a moment later. Until the driver hands them back
// they stay WHDR_INQUEUE: unpreparing one answers WAVERR_STILLPLAYING, and so
// does a close. The driver hands them back (WHDR_DONE, then WOM_DONE or an
// empty WIM_DATA) once `refusals` unprepare calls for them have been refused,
// standing for the time the program waits; with refusals < 0 it never does,
// and only CompletePlayback hands playback's back.
void HoldPastReset(Direction direction, int count, int refusals);

// A prepare of a header whose dwFlags are not zero stops the test with a
// message: the interface asks for zero, and a driver may take other flags for
// a header it already holds.

// Every wait for the driver below, like the driver waits inside waveInReset,
// waveOutReset and the close calls, stops the test with a message if the
// callback does not return within a bound far beyond any delivery, or if the
// wait is made from the callback itself: on Windows these would hang.

// The bound after which such a wait counts as a deadlock (Reset: 20 s); a test
// that shows the deadlock itself may shorten it.
void SetDriverBound(std::chrono::milliseconds bound);

// Manual pace: complete the oldest `count` queued recording buffers (only while
// started), reporting `bytesRecorded` each (default: the whole buffer), and wait
// until the driver has delivered them. Returns how many completed.
int CompleteCapture(int count, DWORD bytesRecorded = 0xFFFFFFFF);
// Manual pace: report the oldest `count` written playback buffers done, and wait.
int CompletePlayback(int count);

// Has the open device's driver call the callback with a message of the
// driver's own choosing, as a faulty driver might (a WIM_DATA without a
// header, say), and waits until it has. False when the direction is not open.
bool DeliverMessage(Direction direction, UINT message, WAVEHDR* header);

// Called on a device's driver thread after the callback has returned from
// each message it was given, outside the simulation's lock, so a test can act
// at a chosen point of what the program does (a reset or a close in progress,
// say) before the driver goes on.
void SetDeliveryObserver(std::function<void(Direction direction, UINT message)> observer);

// Waits until the device's driver thread has nothing to deliver and is not
// inside the callback.
void WaitIdle(Direction direction);

bool IsOpen(Direction direction);
UINT OpenedDevice(Direction direction);
WAVEFORMATEX OpenedFormat(Direction direction);
int OpenCount(Direction direction);
bool CaptureStarted();
int QueuedBuffers(Direction direction);

// Every write, in order. Keeping copies can be turned off for long runs; the
// observer (called on the writing thread) still sees each write.
std::vector<Written> Writes();
void KeepWrites(bool keep);
void SetWriteObserver(std::function<void(const Written&)> observer);
std::uint64_t WriteCount();

} // namespace sim
