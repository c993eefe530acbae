// The simulated sound system behind the host's wave interface. One mutex
// guards everything; each open device has a driver thread that delivers its
// callback messages one at a time, outside the lock, so a callback may call
// back into the wave interface (as the capture callback does to re-queue its
// buffer).
//
// Where Windows waits for the driver (a reset returns once every buffer has
// come back, a close once the driver is done), so does the simulation; but
// where Windows would then wait for ever, because the callback never returns
// or the wait was started from the callback itself, the simulation stops the
// test with a message naming the wait, instead of giving up after a while
// and reporting success.
#include "SimSound.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

// How long the driver may take to deliver what it holds before a wait for it
// counts as a deadlock. A delivery takes microseconds; this allows for a
// sanitizer build on a busy machine.
constexpr std::chrono::milliseconds DefaultDriverBound{20000};

struct Device {
    std::u16string name;
    bool capsReadable;
};

struct FaultRule {
    int first;
    int count;
    MMRESULT code;
};

struct Message {
    UINT message;
    WAVEHDR* header;
};

struct OpenDevice {
    Direction direction;
    UINT id;
    WAVEFORMATEX format;
    DWORD_PTR callback;
    DWORD_PTR instance;
    std::deque<WAVEHDR*> queued; // recording: added buffers; playback: written ones
    std::deque<Message> pending;
    bool started = false;
    bool inCallback = false;
    bool stopping = false;
    bool driverEnded = false;
    int held = 0;            // buffers the reset left at the device
    int refusalsToHold = -1; // refused unprepares until the driver lets them go
    Clock::time_point nextDue{};
    std::condition_variable wake;
    std::condition_variable idle;
    std::thread driver;
};

constexpr std::size_t kDirections = 2;
constexpr std::size_t kCalls = static_cast<std::size_t>(Call::Count_);

struct State {
    std::mutex lock;
    std::array<std::vector<Device>, kDirections> devices;
    std::array<UINT, kDirections> defaults{};
    std::array<std::unique_ptr<OpenDevice>, kDirections> open;
    std::array<int, kDirections> openCount{};
    std::array<std::array<std::vector<FaultRule>, kCalls>, kDirections> faults;
    std::array<std::array<int, kCalls>, kDirections> calls{};
    Pace pace = Pace::Manual;
    std::deque<std::uint8_t> fed;
    std::function<DWORD(std::uint8_t*, DWORD)> source;
    DWORD resetFill = 0;
    std::array<int, kDirections> holdPastReset{};
    std::array<int, kDirections> holdRefusals{-1, -1};
    std::vector<Written> writes;
    bool keepWrites = true;
    std::function<void(const Written&)> observer;
    std::function<void(Direction, UINT)> deliveryObserver;
    std::uint64_t writeCount = 0;
    std::chrono::milliseconds driverBound = DefaultDriverBound;
};

State& S() {
    static State state;
    return state;
}

std::size_t Index(Direction d) {
    return d == Direction::In ? 0 : 1;
}

// Counts a call and answers the failure a test asked for, or 0.
MMRESULT Fault(Direction d, Call call) {
    auto& s = S();
    const int n = s.calls[Index(d)][static_cast<std::size_t>(call)]++;
    for (const FaultRule& rule : s.faults[Index(d)][static_cast<std::size_t>(call)])
        if (n >= rule.first && (rule.count < 0 || n < rule.first + rule.count))
            return rule.code;
    return MMSYSERR_NOERROR;
}

OpenDevice* Find(Direction d, const void* handle) {
    OpenDevice* device = S().open[Index(d)].get();
    return device != nullptr && device == handle && !device->stopping ? device : nullptr;
}

std::chrono::nanoseconds Duration(const OpenDevice& device, DWORD bytes) {
    const DWORD rate = std::max<DWORD>(device.format.nAvgBytesPerSec, 1);
    return std::chrono::nanoseconds(static_cast<std::int64_t>(bytes) * 1000000000 / rate);
}

void FillFromFeed(std::uint8_t* buffer, DWORD length) {
    auto& fed = S().fed;
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>(fed.size(), length));
    std::copy_n(fed.begin(), n, buffer);
    fed.erase(fed.begin(), fed.begin() + n);
    std::fill(buffer + n, buffer + length, std::uint8_t{0});
}

// Completes the recording buffer at `at` in the queue with `recorded` bytes (clamped to the
// buffer for the data; dwBytesRecorded reports the value as asked, which lets
// tests play a driver that over-reports).
void CompleteCapturedAt(OpenDevice& device, std::size_t at, DWORD recorded) {
    WAVEHDR* header = device.queued[at];
    device.queued.erase(device.queued.begin() + static_cast<std::ptrdiff_t>(at));
    auto* data = reinterpret_cast<std::uint8_t*>(header->lpData);
    const DWORD length = header->dwBufferLength;
    if (S().source && recorded == 0xFFFFFFFF) {
        recorded = S().source(data, length);
    } else {
        FillFromFeed(data, std::min(recorded, length));
        if (recorded == 0xFFFFFFFF)
            recorded = length;
    }
    header->dwBytesRecorded = recorded;
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    device.pending.push_back({WIM_DATA, header});
    device.wake.notify_all();
}

void CompleteOneCapture(OpenDevice& device, DWORD recorded) {
    CompleteCapturedAt(device, 0, recorded);
}

// Hands the playback buffer at `at` in the queue back to the program.
void CompletePlaybackAt(OpenDevice& device, std::size_t at) {
    WAVEHDR* header = device.queued[at];
    device.queued.erase(device.queued.begin() + static_cast<std::ptrdiff_t>(at));
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    device.pending.push_back({WOM_DONE, header});
    device.wake.notify_all();
}

void CompleteOnePlayback(OpenDevice& device) {
    CompletePlaybackAt(device, 0);
}

// Keeps the oldest buffers the reset would hand back at the device, as a
// test asked, and returns how many.
std::size_t HoldAtReset(Direction d, OpenDevice& device) {
    auto& s = S();
    const std::size_t keep = std::min(
        device.queued.size(), static_cast<std::size_t>(std::max(s.holdPastReset[Index(d)], 0)));
    s.holdPastReset[Index(d)] = 0;
    device.held = static_cast<int>(keep);
    device.refusalsToHold = s.holdRefusals[Index(d)];
    return keep;
}

void Deliver(OpenDevice& device, std::unique_lock<std::mutex>& held) {
    const Message m = device.pending.front();
    device.pending.pop_front();
    device.inCallback = true;
    const auto observer = S().deliveryObserver;
    held.unlock();
    reinterpret_cast<LPDRVCALLBACK>(device.callback)(reinterpret_cast<HDRVR>(&device), m.message,
                                                     device.instance,
                                                     reinterpret_cast<DWORD_PTR>(m.header), 0);
    if (observer)
        observer(device.direction, m.message);
    held.lock();
    device.inCallback = false;
    device.idle.notify_all();
}

// The device whose driver runs on this thread, if any.
thread_local const OpenDevice* driverOfThisThread = nullptr;

[[noreturn]] void Deadlock(const char* wait, const char* why) {
    std::fprintf(stderr, "simulated sound: %s: %s; on Windows this waits for ever\n", wait, why);
    std::abort();
}

// A wait for the driver made from the device's own callback can never end.
void RefuseFromCallback(const OpenDevice& device, const char* wait) {
    if (driverOfThisThread == &device)
        Deadlock(wait, "called from the device's own callback");
}

void DriverLoop(OpenDevice& device) {
    driverOfThisThread = &device;
    auto& s = S();
    std::unique_lock held(s.lock);
    for (;;) {
        if (!device.pending.empty()) {
            Deliver(device, held);
            continue;
        }
        if (device.stopping) {
            device.driverEnded = true;
            device.idle.notify_all();
            return;
        }
        device.idle.notify_all();
        const bool ready =
            !device.queued.empty() && (device.direction == Direction::Out || device.started);
        if (!ready || s.pace == Pace::Manual) {
            device.wake.wait(held);
            continue;
        }
        const auto now = Clock::now();
        if (s.pace == Pace::RealTime) {
            if (device.nextDue == Clock::time_point{})
                device.nextDue = now + Duration(device, device.queued.front()->dwBufferLength);
            if (now < device.nextDue) {
                device.wake.wait_until(held, device.nextDue);
                continue;
            }
            device.nextDue = std::max(device.nextDue, now - std::chrono::milliseconds(50));
            device.nextDue += Duration(device, device.queued.front()->dwBufferLength);
        }
        if (device.direction == Direction::In)
            CompleteOneCapture(device, 0xFFFFFFFF);
        else
            CompleteOnePlayback(device);
    }
}

// Waits until the driver has delivered everything and is out of the callback.
void SettleLocked(OpenDevice& device, std::unique_lock<std::mutex>& held, const char* wait) {
    RefuseFromCallback(device, wait);
    if (!device.idle.wait_for(held, S().driverBound,
                              [&] { return device.pending.empty() && !device.inCallback; }))
        Deadlock(wait, "the callback did not return");
}

// Lets the driver thread of a device that is stopping end, and joins it.
void EndDriverLocked(OpenDevice& device, std::unique_lock<std::mutex>& held, const char* wait) {
    RefuseFromCallback(device, wait);
    device.wake.notify_all();
    if (!device.idle.wait_for(held, S().driverBound, [&] { return device.driverEnded; }))
        Deadlock(wait, "the callback did not return");
    held.unlock();
    device.driver.join();
    held.lock();
}

UINT NumDevs(Direction d) {
    std::lock_guard held(S().lock);
    return static_cast<UINT>(S().devices[Index(d)].size());
}

template <typename Caps> MMRESULT DevCaps(Direction d, UINT_PTR id, Caps* caps, UINT size) {
    std::lock_guard held(S().lock);
    const auto& devices = S().devices[Index(d)];
    if (id >= devices.size())
        return MMSYSERR_BADDEVICEID;
    if (caps == nullptr || size < sizeof(Caps))
        return MMSYSERR_INVALPARAM;
    const Device& device = devices[id];
    std::memset(static_cast<void*>(caps), 0, sizeof(Caps));
    const std::size_t n = std::min<std::size_t>(device.name.size(), MAXPNAMELEN);
    std::copy_n(device.name.begin(), n, caps->szPname);
    caps->wChannels = 2;
    // Windows promises nothing about the record when the call fails; this
    // one leaves a plausible name in it, the device's own, so a caller that
    // reads it all the same finds the device it should pass over.
    return device.capsReadable ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
}

MMRESULT Open(Direction d, void** handle, UINT id, const WAVEFORMATEX* format, DWORD_PTR callback,
              DWORD_PTR instance, DWORD flags) {
    auto& s = S();
    std::unique_lock held(s.lock);
    if (const MMRESULT fault = Fault(d, Call::Open))
        return fault;
    const auto& devices = s.devices[Index(d)];
    if (id == WAVE_MAPPER)
        id = s.defaults[Index(d)];
    if (id >= devices.size())
        return MMSYSERR_BADDEVICEID;
    if (handle == nullptr || format == nullptr || callback == 0 ||
        (flags & CALLBACK_FUNCTION) != CALLBACK_FUNCTION)
        return MMSYSERR_INVALPARAM;
    if (format->wFormatTag != WAVE_FORMAT_PCM || format->nChannels < 1 || format->nChannels > 2 ||
        format->nBlockAlign != format->nChannels * format->wBitsPerSample / 8 ||
        format->nAvgBytesPerSec != format->nSamplesPerSec * format->nBlockAlign)
        return WAVERR_BADFORMAT;
    if (s.open[Index(d)])
        return 4; // MMSYSERR_ALLOCATED: one stream per direction is all this system offers
    auto device = std::make_unique<OpenDevice>();
    device->direction = d;
    device->id = id;
    device->format = *format;
    device->callback = callback;
    device->instance = instance;
    device->pending.push_back({d == Direction::In ? WIM_OPEN : WOM_OPEN, nullptr});
    OpenDevice* raw = device.get();
    s.open[Index(d)] = std::move(device);
    ++s.openCount[Index(d)];
    raw->driver = std::thread(DriverLoop, std::ref(*raw));
    *handle = raw;
    return MMSYSERR_NOERROR;
}

MMRESULT Prepare(Direction d, const void* handle, WAVEHDR* header, UINT size) {
    std::lock_guard held(S().lock);
    if (Find(d, handle) == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (header == nullptr || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    // The interface asks for flags of zero before a prepare; what a driver
    // makes of others is undefined, so a program that passes them is stopped.
    if (header->dwFlags != 0) {
        std::fprintf(stderr,
                     "simulated sound: %s: the header's dwFlags are 0x%lx; they must be 0 "
                     "before a prepare\n",
                     d == Direction::In ? "waveInPrepareHeader" : "waveOutPrepareHeader",
                     static_cast<unsigned long>(header->dwFlags));
        std::abort();
    }
    if (const MMRESULT fault = Fault(d, Call::Prepare))
        return fault;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT Unprepare(Direction d, const void* handle, WAVEHDR* header, UINT size) {
    std::lock_guard held(S().lock);
    OpenDevice* device = Find(d, handle);
    if (device == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (header == nullptr || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    if (const MMRESULT fault = Fault(d, Call::Unprepare))
        return fault;
    if (header->dwFlags & WHDR_INQUEUE) {
        // The driver lets go of what the reset left with it in its own time.
        if (device->held > 0 && device->refusalsToHold > 0 && --device->refusalsToHold == 0) {
            for (; device->held > 0 && !device->queued.empty(); --device->held) {
                if (d == Direction::In)
                    CompleteOneCapture(*device, 0);
                else
                    CompleteOnePlayback(*device);
            }
        }
        return WAVERR_STILLPLAYING;
    }
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

// Queues a header at the device: a recording buffer to fill or a playback
// buffer to play.
MMRESULT Enqueue(Direction d, const void* handle, WAVEHDR* header, UINT size, Call call) {
    auto& s = S();
    std::unique_lock held(s.lock);
    OpenDevice* device = Find(d, handle);
    if (device == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (header == nullptr || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    if (const MMRESULT fault = Fault(d, call))
        return fault;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    if (call == Call::Write) {
        Written w{{}, header->dwBufferLength, header->dwUser, header};
        const auto* data = reinterpret_cast<const std::uint8_t*>(header->lpData);
        w.bytes.assign(data, data + header->dwBufferLength);
        ++s.writeCount;
        if (s.observer)
            s.observer(w);
        if (s.keepWrites)
            s.writes.push_back(std::move(w));
    }
    device->queued.push_back(header);
    device->wake.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT Close(Direction d, const void* handle) {
    auto& s = S();
    std::unique_lock held(s.lock);
    OpenDevice* device = Find(d, handle);
    if (device == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT fault = Fault(d, Call::Close))
        return fault;
    if (!device->queued.empty())
        return WAVERR_STILLPLAYING;
    device->pending.push_back({d == Direction::In ? WIM_CLOSE : WOM_CLOSE, nullptr});
    device->stopping = true;
    EndDriverLocked(*device, held, d == Direction::In ? "waveInClose" : "waveOutClose");
    s.open[Index(d)].reset();
    return MMSYSERR_NOERROR;
}

MMRESULT SetStarted(const void* handle, bool started) {
    std::lock_guard held(S().lock);
    if (started)
        if (const MMRESULT fault = Fault(Direction::In, Call::Start))
            return fault;
    OpenDevice* device = Find(Direction::In, handle);
    if (device == nullptr)
        return MMSYSERR_INVALHANDLE;
    device->started = started;
    device->nextDue = {};
    device->wake.notify_all();
    return MMSYSERR_NOERROR;
}

void CloseForReset(Direction d) {
    auto& s = S();
    std::unique_lock held(s.lock);
    OpenDevice* device = s.open[Index(d)].get();
    if (device == nullptr)
        return;
    device->queued.clear();
    device->stopping = true;
    EndDriverLocked(*device, held, "sim::Reset");
    s.open[Index(d)].reset();
}

} // namespace

void Reset() {
    CloseForReset(Direction::In);
    CloseForReset(Direction::Out);
    auto& s = S();
    std::lock_guard held(s.lock);
    for (auto& list : s.devices)
        list.clear();
    s.defaults = {};
    s.openCount = {};
    for (auto& perCall : s.faults)
        for (auto& rules : perCall)
            rules.clear();
    s.calls = {};
    s.pace = Pace::Manual;
    s.fed.clear();
    s.source = nullptr;
    s.resetFill = 0;
    s.holdPastReset = {};
    s.holdRefusals = {-1, -1};
    s.writes.clear();
    s.keepWrites = true;
    s.observer = nullptr;
    s.deliveryObserver = nullptr;
    s.writeCount = 0;
    s.driverBound = DefaultDriverBound;
}

void SetDriverBound(std::chrono::milliseconds bound) {
    std::lock_guard held(S().lock);
    S().driverBound = bound;
}

UINT AddDevice(Direction direction, const std::u16string& name, bool capsReadable) {
    std::lock_guard held(S().lock);
    auto& list = S().devices[Index(direction)];
    list.push_back({name, capsReadable});
    return static_cast<UINT>(list.size() - 1);
}

void SetDefaultDevice(Direction direction, UINT id) {
    std::lock_guard held(S().lock);
    S().defaults[Index(direction)] = id;
}

void FailCalls(Direction direction, Call call, int first, int count, MMRESULT code) {
    std::lock_guard held(S().lock);
    S().faults[Index(direction)][static_cast<std::size_t>(call)].push_back({first, count, code});
}

int CallCount(Direction direction, Call call) {
    std::lock_guard held(S().lock);
    return S().calls[Index(direction)][static_cast<std::size_t>(call)];
}

void SetPace(Pace pace) {
    std::lock_guard held(S().lock);
    S().pace = pace;
    for (auto& device : S().open)
        if (device) {
            device->nextDue = {};
            device->wake.notify_all();
        }
}

void Feed(const void* bytes, std::size_t size) {
    std::lock_guard held(S().lock);
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    S().fed.insert(S().fed.end(), p, p + size);
}

void SetCaptureSource(std::function<DWORD(std::uint8_t*, DWORD)> source) {
    std::lock_guard held(S().lock);
    S().source = std::move(source);
}

void SetResetFill(DWORD bytes) {
    std::lock_guard held(S().lock);
    S().resetFill = bytes;
}

void HoldPastReset(Direction direction, int count, int refusals) {
    std::lock_guard held(S().lock);
    S().holdPastReset[Index(direction)] = count;
    S().holdRefusals[Index(direction)] = refusals;
}

int CompleteCapture(int count, DWORD bytesRecorded) {
    auto& s = S();
    std::unique_lock held(s.lock);
    OpenDevice* device = s.open[Index(Direction::In)].get();
    if (device == nullptr || !device->started)
        return 0;
    int done = 0;
    for (; done < count && !device->queued.empty(); ++done)
        CompleteOneCapture(*device, bytesRecorded);
    SettleLocked(*device, held, "sim::CompleteCapture");
    return done;
}

int CompletePlayback(int count) {
    auto& s = S();
    std::unique_lock held(s.lock);
    OpenDevice* device = s.open[Index(Direction::Out)].get();
    if (device == nullptr)
        return 0;
    int done = 0;
    for (; done < count && !device->queued.empty(); ++done)
        CompleteOnePlayback(*device);
    device->held = std::max(0, device->held - done);
    SettleLocked(*device, held, "sim::CompletePlayback");
    return done;
}

bool DeliverMessage(Direction direction, UINT message, WAVEHDR* header) {
    auto& s = S();
    std::unique_lock held(s.lock);
    OpenDevice* device = s.open[Index(direction)].get();
    if (device == nullptr)
        return false;
    device->pending.push_back({message, header});
    device->wake.notify_all();
    SettleLocked(*device, held, "sim::DeliverMessage");
    return true;
}

void WaitIdle(Direction direction) {
    std::unique_lock held(S().lock);
    OpenDevice* device = S().open[Index(direction)].get();
    if (device != nullptr)
        SettleLocked(*device, held, "sim::WaitIdle");
}

bool IsOpen(Direction direction) {
    std::lock_guard held(S().lock);
    return S().open[Index(direction)] != nullptr;
}

UINT OpenedDevice(Direction direction) {
    std::lock_guard held(S().lock);
    const auto& device = S().open[Index(direction)];
    return device ? device->id : WAVE_MAPPER;
}

WAVEFORMATEX OpenedFormat(Direction direction) {
    std::lock_guard held(S().lock);
    const auto& device = S().open[Index(direction)];
    return device ? device->format : WAVEFORMATEX{};
}

int OpenCount(Direction direction) {
    std::lock_guard held(S().lock);
    return S().openCount[Index(direction)];
}

bool CaptureStarted() {
    std::lock_guard held(S().lock);
    const auto& device = S().open[Index(Direction::In)];
    return device && device->started;
}

int QueuedBuffers(Direction direction) {
    std::lock_guard held(S().lock);
    const auto& device = S().open[Index(direction)];
    return device ? static_cast<int>(device->queued.size()) : 0;
}

std::vector<Written> Writes() {
    std::lock_guard held(S().lock);
    return S().writes;
}

void KeepWrites(bool keep) {
    std::lock_guard held(S().lock);
    S().keepWrites = keep;
}

void SetWriteObserver(std::function<void(const Written&)> observer) {
    std::lock_guard held(S().lock);
    S().observer = std::move(observer);
}

void SetDeliveryObserver(std::function<void(Direction, UINT)> observer) {
    std::lock_guard held(S().lock);
    S().deliveryObserver = std::move(observer);
}

std::uint64_t WriteCount() {
    std::lock_guard held(S().lock);
    return S().writeCount;
}

} // namespace sim

// ---- the wave interface, served by the simulation -------------------------

using sim::Direction;

UINT waveOutGetNumDevs() {
    return sim::NumDevs(Direction::Out);
}
UINT waveInGetNumDevs() {
    return sim::NumDevs(Direction::In);
}

MMRESULT waveOutGetDevCapsW(UINT_PTR id, LPWAVEOUTCAPSW caps, UINT size) {
    return sim::DevCaps(Direction::Out, id, caps, size);
}
MMRESULT waveInGetDevCapsW(UINT_PTR id, LPWAVEINCAPSW caps, UINT size) {
    return sim::DevCaps(Direction::In, id, caps, size);
}

MMRESULT waveOutOpen(LPHWAVEOUT handle, UINT id, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
    return sim::Open(Direction::Out, reinterpret_cast<void**>(handle), id, format, callback,
                     instance, flags);
}
MMRESULT waveInOpen(LPHWAVEIN handle, UINT id, LPCWAVEFORMATEX format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags) {
    return sim::Open(Direction::In, reinterpret_cast<void**>(handle), id, format, callback,
                     instance, flags);
}

MMRESULT waveOutPrepareHeader(HWAVEOUT h, LPWAVEHDR header, UINT size) {
    return sim::Prepare(Direction::Out, h, header, size);
}
MMRESULT waveInPrepareHeader(HWAVEIN h, LPWAVEHDR header, UINT size) {
    return sim::Prepare(Direction::In, h, header, size);
}
MMRESULT waveOutUnprepareHeader(HWAVEOUT h, LPWAVEHDR header, UINT size) {
    return sim::Unprepare(Direction::Out, h, header, size);
}
MMRESULT waveInUnprepareHeader(HWAVEIN h, LPWAVEHDR header, UINT size) {
    return sim::Unprepare(Direction::In, h, header, size);
}

MMRESULT waveOutWrite(HWAVEOUT h, LPWAVEHDR header, UINT size) {
    return sim::Enqueue(Direction::Out, h, header, size, sim::Call::Write);
}
MMRESULT waveInAddBuffer(HWAVEIN h, LPWAVEHDR header, UINT size) {
    return sim::Enqueue(Direction::In, h, header, size, sim::Call::AddBuffer);
}

MMRESULT waveInStart(HWAVEIN h) {
    return sim::SetStarted(h, true);
}
MMRESULT waveInStop(HWAVEIN h) {
    return sim::SetStarted(h, false);
}

// Stops recording and hands every queued buffer back, the oldest with what it
// holds so far, and returns once the driver has delivered them all.
MMRESULT waveInReset(HWAVEIN h) {
    auto& s = sim::S();
    std::unique_lock held(s.lock);
    sim::OpenDevice* device = sim::Find(Direction::In, h);
    if (device == nullptr)
        return MMSYSERR_INVALHANDLE;
    const bool wasStarted = device->started;
    device->started = false;
    // The driver holds on to the oldest, the one it is filling.
    const std::size_t keep = sim::HoldAtReset(Direction::In, *device);
    bool first = true;
    while (device->queued.size() > keep) {
        const DWORD fill =
            wasStarted && first ? std::min(s.resetFill, device->queued.front()->dwBufferLength) : 0;
        sim::CompleteCapturedAt(*device, keep, fill);
        first = false;
    }
    sim::SettleLocked(*device, held, "waveInReset");
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT h) {
    auto& s = sim::S();
    std::unique_lock held(s.lock);
    sim::OpenDevice* device = sim::Find(Direction::Out, h);
    if (device == nullptr)
        return MMSYSERR_INVALHANDLE;
    // The driver holds on to the oldest, the ones it is playing.
    const std::size_t keep = sim::HoldAtReset(Direction::Out, *device);
    while (device->queued.size() > keep)
        sim::CompletePlaybackAt(*device, keep);
    sim::SettleLocked(*device, held, "waveOutReset");
    return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN h) {
    return sim::Close(Direction::In, h);
}
MMRESULT waveOutClose(HWAVEOUT h) {
    return sim::Close(Direction::Out, h);
}
