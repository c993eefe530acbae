// Runs the program's own relay (StartRelay, the pump timer as the program
// sets it up, StopRelay) from the default recording device to a named
// playback device, and logs when each of its steps happens through the
// relay's trace hook, so the benchmark can show where the delay goes:
//   relay_trace MODE DEVICE ROW SECONDS LOG
// ROW is a row of the format table. MODE is one of
//   pump    as the program: the pump timer runs the pump every 5 ms;
//   direct  the same relay with no pump timer: the pump runs in the capture
//           callback, right after it has queued a buffer, so each block is
//           judged and played the moment it is recorded (the least delay a
//           relay on this interface can have).
// LOG gets one line per step: microseconds since start, a letter, a number:
//   c BYTES   the capture callback queued a recorded buffer (after a q line
//             of the same callback: dropped, the queue was full)
//   q 0       the queue was full
//   p 0       the pump woke
//   j PEAK    the pump took a block (the blocks are taken in the order the
//             c lines queued them)
//   w SLOT    the block just taken was written to SLOT
//   x 0       the block just taken passed the gate but found no free slot
//   d SLOT    the driver finished playing SLOT
// Prints "ok" and exits 0, or what failed.
#include "AudioFormats.h"
#include "HiResTim.h"
#include "Pump.h"
#include "Relay.h"
#include "RelayTrace.h"
#include "WinApi.h"
#include "mWavInOut.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MaxEvents = 1 << 19;

struct Event {
    std::int64_t us;
    TRelayStep step;
    std::int64_t value;
};

LARGE_INTEGER Frequency, Origin;
std::vector<Event> Events(MaxEvents);
std::atomic<std::size_t> EventCount{0};
std::atomic<bool> PumpInCallback{false};
std::atomic<int> PumpsInCallback{0}; // runs of the pump under way in a callback

std::int64_t Now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (t.QuadPart - Origin.QuadPart) * 1000000 / Frequency.QuadPart;
}

void Observe(TRelayStep step, std::int64_t value) {
    const std::int64_t us = Now();
    const std::size_t i = EventCount.fetch_add(1, std::memory_order_relaxed);
    if (i < MaxEvents)
        Events[i] = {us, step, value};
    // The capture callback has just queued its buffer: in "direct" mode the
    // pump runs here, on the callback's thread, instead of on a timer. The
    // count goes up before the flag is read, so the stop below, which clears
    // the flag before it reads the count, cannot miss a run.
    if (step == TRelayStep::Captured) {
        ++PumpsInCallback;
        if (PumpInCallback)
            RunPump();
        --PumpsInCallback;
    }
}

char Letter(TRelayStep step) {
    switch (step) {
    case TRelayStep::QueueFull:
        return 'q';
    case TRelayStep::Captured:
        return 'c';
    case TRelayStep::PumpRun:
        return 'p';
    case TRelayStep::Judged:
        return 'j';
    case TRelayStep::Written:
        return 'w';
    case TRelayStep::NoSlot:
        return 'x';
    case TRelayStep::SlotDone:
        return 'd';
    }
    return '?';
}

int Run(const std::string& device, int row, double seconds, const char* logPath) {
    QueryPerformanceFrequency(&Frequency);
    QueryPerformanceCounter(&Origin);
    RelayObserver = &Observe;

    // As the program does: the relay enables the pump timer once capture is
    // open. Without its handler (direct) the timer wakes at its default
    // period and pumps nothing.
    THiResTimer pumpTimer;
    if (!PumpInCallback)
        SetUpPumpTimer(pumpTimer);
    StartRelay(pumpTimer, device, row);
    const bool playing = WaveOutState == stOpen, recording = WaveIn.State == stOpen;
    if (playing && recording) {
        std::printf("relaying\n");
        std::fflush(stdout);
        Sleep(static_cast<DWORD>(seconds * 1000));
    }
    // The pump stops before the relay does, wherever it runs.
    PumpInCallback = false;
    while (PumpsInCallback != 0)
        Sleep(1);
    StopRelay(pumpTimer);
    RelayObserver = nullptr;
    if (!playing || !recording) {
        std::printf("%s did not open\n", playing ? "recording" : ("playback on " + device).c_str());
        return 1;
    }

    std::FILE* log = std::fopen(logPath, "w");
    if (log == nullptr) {
        std::printf("cannot write %s\n", logPath);
        return 1;
    }
    const std::size_t count = std::min(EventCount.load(), MaxEvents);
    for (std::size_t i = 0; i < count; ++i) {
        const Event& e = Events[i];
        std::fprintf(log, "%lld %c %lld\n", static_cast<long long>(e.us), Letter(e.step),
                     static_cast<long long>(e.value));
    }
    std::fclose(log);
    if (EventCount.load() > MaxEvents) {
        std::printf("the log holds only the first %llu steps\n",
                    static_cast<unsigned long long>(MaxEvents));
        return 1;
    }
    std::printf("ok\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 6) {
        const std::string mode = argv[1];
        const int row = std::atoi(argv[3]);
        if ((mode == "pump" || mode == "direct") && row >= 0 &&
            row < static_cast<int>(AudioFormats.size())) {
            PumpInCallback = mode == "direct";
            return Run(argv[2], row, std::atof(argv[4]), argv[5]);
        }
    }
    std::printf("usage: relay_trace pump|direct DEVICE ROW SECONDS LOG\n");
    return 2;
}
