// Relays the default recording device to a named playback device the way the
// program does (five capture buffers and five playback slots of 7.26 ms, a
// queue of at most ten blocks, a 5 ms multimedia-timer pump on a worker
// thread, the gate at 984) and logs when each step happens, so the benchmark
// can show where the delay of the relay goes under Wine:
//   relay_trace MODE DEVICE CHANNELS RATE SECONDS LOG
// MODE is one of
//   pump    as the program: the pump plays the blocks that pass the gate;
//   direct  the capture callback plays a block that passes at once (no queue,
//           no pump), the least delay any relay on this interface can have;
//   open    as pump, but every block is played, so playback never starves.
// LOG gets one line per event: microseconds since start, a letter, two numbers:
//   c BYTES PEAK   a recorded buffer reached the capture callback
//   p BLOCKS 0     the pump woke and took BLOCKS blocks
//   w SLOT AGE     a block was written to SLOT, AGE us after it was recorded
//   x 0 AGE        a block passed the gate but found no free slot
//   q 0 0          the queue was full; the recorded buffer was dropped
//   d SLOT 0       the driver finished playing SLOT
// Prints "ok" and exits 0, or the failing call and its result code.
#include "WinApi.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int BufferCount = 5;
constexpr std::size_t MaxQueued = 10;
constexpr int Threshold = 984;
constexpr DWORD SlotFree = ~DWORD{0};
constexpr std::size_t MaxEvents = 1 << 19;

enum class Mode { Pump, Direct, Open };

struct Event {
    std::int64_t us;
    char kind;
    std::int64_t a, b;
};

LARGE_INTEGER Frequency, Origin;
std::vector<Event> Events(MaxEvents);
std::atomic<std::size_t> EventCount{0};

std::int64_t Now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (t.QuadPart - Origin.QuadPart) * 1000000 / Frequency.QuadPart;
}

void Log(char kind, std::int64_t a, std::int64_t b, std::int64_t us = -1) {
    const std::size_t i = EventCount.fetch_add(1);
    if (i < MaxEvents)
        Events[i] = {us < 0 ? Now() : us, kind, a, b};
}

struct Block {
    std::int64_t recordedUs;
    std::vector<char> bytes;
};

Mode RelayMode = Mode::Pump;
HWAVEIN InDevice{};
HWAVEOUT OutDevice{};
DWORD BufferBytes = 0;
std::vector<std::vector<char>> InData, OutData;
WAVEHDR InHeaders[BufferCount], OutHeaders[BufferCount];
std::atomic<bool> Stopping{false};
std::mutex QueueLock;
std::deque<Block> Queue;
HANDLE TickEvent{};

int Peak(const char* data, DWORD bytes) {
    int peak = 0;
    for (DWORD i = 0; i + 1 < bytes; i += 2) {
        std::int16_t sample;
        std::memcpy(&sample, data + i, sizeof sample);
        peak = std::max<int>(peak, sample);
    }
    return peak;
}

std::atomic_ref<DWORD_PTR> Marker(WAVEHDR& slot) {
    return std::atomic_ref<DWORD_PTR>(slot.dwUser);
}

// The program's play step: the first free slot, or nothing.
void Play(const char* data, DWORD bytes, std::int64_t recordedUs) {
    for (int i = 0; i < BufferCount; ++i) {
        WAVEHDR& slot = OutHeaders[i];
        if (Marker(slot).load() != SlotFree)
            continue;
        Marker(slot).store(static_cast<DWORD_PTR>(i));
        std::memcpy(slot.lpData, data, bytes);
        slot.dwBufferLength = bytes;
        const std::int64_t now = Now();
        waveOutWrite(OutDevice, &slot, sizeof(WAVEHDR));
        Log('w', i, now - recordedUs, now);
        return;
    }
    const std::int64_t now = Now();
    Log('x', 0, now - recordedUs, now);
}

bool Passes(const char* data, DWORD bytes) {
    return RelayMode == Mode::Open || Peak(data, bytes) >= Threshold;
}

void CALLBACK InCallback(HWAVEIN device, UINT message, DWORD_PTR, DWORD_PTR parameter1, DWORD_PTR) {
    if (message != WIM_DATA)
        return;
    auto& header = *reinterpret_cast<WAVEHDR*>(parameter1);
    const std::int64_t now = Now();
    const DWORD bytes = std::min(header.dwBytesRecorded, header.dwBufferLength);
    Log('c', bytes, Peak(header.lpData, bytes), now);
    if (RelayMode == Mode::Direct) {
        if (Passes(header.lpData, bytes))
            Play(header.lpData, bytes, now);
    } else {
        std::lock_guard held(QueueLock);
        if (Queue.size() >= MaxQueued)
            Log('q', 0, 0, now);
        else
            Queue.push_back({now, std::vector<char>(header.lpData, header.lpData + bytes)});
    }
    header.dwBytesRecorded = 0;
    if (!Stopping)
        waveInAddBuffer(device, &header, sizeof(WAVEHDR));
}

void CALLBACK OutCallback(HWAVEOUT, UINT message, DWORD_PTR, DWORD_PTR parameter1, DWORD_PTR) {
    if (message != WOM_DONE)
        return;
    auto& slot = *reinterpret_cast<WAVEHDR*>(parameter1);
    const DWORD_PTR n = Marker(slot).load();
    Log('d', static_cast<std::int64_t>(n), 0);
    if (n < BufferCount)
        Marker(OutHeaders[n]).store(SlotFree);
}

void CALLBACK TimerCallback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    SetEvent(TickEvent);
}

void Pump() {
    while (!Stopping) {
        WaitForSingleObject(TickEvent, INFINITE);
        std::int64_t taken = 0;
        for (;;) {
            Block block;
            {
                std::lock_guard held(QueueLock);
                if (Queue.empty())
                    break;
                block = std::move(Queue.front());
                Queue.pop_front();
            }
            ++taken;
            const auto bytes = static_cast<DWORD>(block.bytes.size());
            if (Passes(block.bytes.data(), bytes))
                Play(block.bytes.data(), bytes, block.recordedUs);
        }
        Log('p', taken, 0);
    }
}

UINT OutDeviceId(const char* name) {
    for (UINT id = 0; id < waveOutGetNumDevs(); ++id) {
        WAVEOUTCAPSA caps{};
        if (waveOutGetDevCapsA(id, &caps, sizeof caps) == MMSYSERR_NOERROR &&
            std::strcmp(caps.szPname, name) == 0)
            return id;
    }
    return WAVE_MAPPER - 1; // no such device: the open reports it
}

int Fail(const char* call, MMRESULT result) {
    std::printf("%s failed: %u\n", call, result);
    return 1;
}

void Prepare(std::vector<std::vector<char>>& data, WAVEHDR* headers) {
    data.assign(BufferCount, std::vector<char>(BufferBytes));
    for (int i = 0; i < BufferCount; ++i) {
        headers[i] = WAVEHDR{};
        headers[i].lpData = data[i].data();
        headers[i].dwBufferLength = BufferBytes;
        headers[i].dwUser = SlotFree;
    }
}

int Run(const char* device, WORD channels, DWORD rate, double seconds, const char* logPath) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(channels * 2);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    // The program's buffer: 640/88200 of a second.
    BufferBytes = channels * 1280u * rate / 88200u;

    QueryPerformanceFrequency(&Frequency);
    QueryPerformanceCounter(&Origin);

    MMRESULT result = waveOutOpen(&OutDevice, OutDeviceId(device), &format,
                                  reinterpret_cast<DWORD_PTR>(&OutCallback), 0, CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR)
        return Fail("waveOutOpen", result);
    Prepare(OutData, OutHeaders);
    for (WAVEHDR& slot : OutHeaders)
        waveOutPrepareHeader(OutDevice, &slot, sizeof(WAVEHDR));

    result = waveInOpen(&InDevice, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&InCallback),
                        0, CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR)
        return Fail("waveInOpen", result);
    Prepare(InData, InHeaders);
    for (WAVEHDR& header : InHeaders) {
        waveInPrepareHeader(InDevice, &header, sizeof(WAVEHDR));
        waveInAddBuffer(InDevice, &header, sizeof(WAVEHDR));
    }

    TickEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::thread worker;
    MMRESULT timer = 0;
    if (RelayMode != Mode::Direct) {
        worker = std::thread(Pump);
        timer = timeSetEvent(5, 5, &TimerCallback, 0, TIME_PERIODIC);
        if (timer == 0)
            return Fail("timeSetEvent", 0);
    }
    waveInStart(InDevice);
    std::printf("relaying\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(seconds * 1000));

    Stopping = true;
    if (timer != 0)
        timeKillEvent(timer);
    SetEvent(TickEvent);
    if (worker.joinable())
        worker.join();
    waveInReset(InDevice);
    waveInStop(InDevice);
    // Both devices closed, as the program closes them: a process that ends
    // with a stream still playing can crash Wine's teardown.
    for (WAVEHDR& header : InHeaders)
        waveInUnprepareHeader(InDevice, &header, sizeof(WAVEHDR));
    waveInClose(InDevice);
    waveOutReset(OutDevice);
    for (WAVEHDR& slot : OutHeaders)
        waveOutUnprepareHeader(OutDevice, &slot, sizeof(WAVEHDR));
    waveOutClose(OutDevice);

    std::FILE* log = std::fopen(logPath, "w");
    if (log == nullptr) {
        std::printf("cannot write %s\n", logPath);
        return 1;
    }
    const std::size_t count = std::min(EventCount.load(), MaxEvents);
    for (std::size_t i = 0; i < count; ++i) {
        const Event& e = Events[i];
        std::fprintf(log, "%lld %c %lld %lld\n", static_cast<long long>(e.us), e.kind,
                     static_cast<long long>(e.a), static_cast<long long>(e.b));
    }
    std::fclose(log);
    std::printf("ok\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 7) {
        const std::string mode = argv[1];
        if (mode == "pump" || mode == "direct" || mode == "open") {
            RelayMode = mode == "pump" ? Mode::Pump : mode == "direct" ? Mode::Direct : Mode::Open;
            return Run(argv[2], static_cast<WORD>(std::atoi(argv[3])),
                       static_cast<DWORD>(std::atoi(argv[4])), std::atof(argv[5]), argv[6]);
        }
    }
    std::printf("usage: relay_trace pump|direct|open DEVICE CHANNELS RATE SECONDS LOG\n");
    return 2;
}
