// An optional observer of the relay's steps, for the benchmark that times
// them (bench/program/relay_trace.cpp). The program sets none: then each step
// costs one relaxed load of a null pointer, and the relay behaves as if the
// hook were not there.
#pragma once

#include <atomic>
#include <cstdint>

enum class TRelayStep : char {
    QueueFull, // the queue was full: the recorded buffer being queued is dropped
    Captured,  // the capture callback has queued (or, after QueueFull, dropped)
               // a recorded buffer (value: its bytes)
    PumpRun,   // the pump woke
    Judged,    // the pump took a block from the queue (value: its peak)
    Written,   // a block was written to a playback slot (value: the slot)
    NoSlot,    // a block passed the gate but found no free slot
    SlotDone,  // the playback driver finished a slot (value: the slot's marker)
};

// Called on the thread of the step: the capture callback's, the pump's or the
// playback callback's. Set it before the relay starts and clear it once the
// relay has stopped; it must be cheap and must not wait.
using TRelayObserver = void (*)(TRelayStep step, std::int64_t value);

inline std::atomic<TRelayObserver> RelayObserver{nullptr};

inline void TraceRelay(TRelayStep step, std::int64_t value = 0) {
    if (const TRelayObserver observer = RelayObserver.load(std::memory_order_relaxed))
        observer(step, value);
}
