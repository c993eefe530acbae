// Host stand-in for the multimedia timer. Each timer has a thread of its own
// that sleeps until the next due time and calls the callback there, keeping
// the period's phase so the average rate is exact; after a callback that
// overran, it fires once at once and does not make up the missed periods.
// The resolution is recorded, not modelled. A one-shot timer keeps its id
// until it is killed.
//
// It is no kinder than Windows:
// - timeKillEvent waits for a callback in progress only when the timer was
//   made with TIME_KILL_SYNCHRONOUS (and not when called from that very
//   callback). Without that flag Windows lets a callback come after the kill,
//   and so does this stand-in, every time: one more callback as the kill
//   returns, so user data destroyed after the kill is used after it is gone.
// - timeSetEvent refuses a delay outside 1 to 1000000 ms, flags outside the
//   documented ones and both event kinds at once. The event kinds themselves
//   (TIME_CALLBACK_EVENT_SET, TIME_CALLBACK_EVENT_PULSE) are not modelled and
//   stop the test instead.
//
// Tests can count the live timers, see what each was asked for, hold every
// timer and fire them on demand (HostObjects.h).
#include "HostFaults.h"
#include "HostObjects.h"
#include "HostWinApi.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT kMinDelay = 1;
constexpr UINT kMaxDelay = 1000000;
constexpr UINT kKnownFlags =
    TIME_PERIODIC | TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE | TIME_KILL_SYNCHRONOUS;

// How long a fired callback may take before HostFireTimers counts it as hung:
// far beyond any callback's work, allowing for a sanitizer build on a busy
// machine.
constexpr std::chrono::seconds kCallbackBound{20};

std::atomic<int> timeSetEventFaults{0};
std::atomic<bool> timersHeld{false};

[[noreturn]] void Refuse(const char* call, const char* why) {
    std::fprintf(stderr, "host multimedia timer: %s: %s\n", call, why);
    std::abort();
}

struct HostTimer {
    UINT id = 0;
    HostTimerRequest request{};
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;

    std::mutex mutex;
    std::condition_variable changed;
    bool killed = false;
    int firesAsked = 0;           // by HostFireTimers, not yet delivered
    unsigned long long calls = 0; // callbacks that have returned
    bool ended = false;           // the thread has nothing more to do
    std::thread thread;

    bool Synchronous() const { return (request.flags & TIME_KILL_SYNCHRONOUS) != 0; }
};

// The timer whose callback runs on the current thread, so a callback that
// kills its own timer is not made to wait for itself.
thread_local HostTimer* currentTimer = nullptr;

void Call(HostTimer& timer, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    timer.callback(timer.id, 0, timer.user, 0, 0);
    lock.lock();
    ++timer.calls;
    timer.changed.notify_all();
}

void RunTimer(const std::shared_ptr<HostTimer>& timer) {
    currentTimer = timer.get();
    std::unique_lock lock(timer->mutex);
    const bool periodic = (timer->request.flags & TIME_PERIODIC) != 0;
    const std::chrono::milliseconds delay(timer->request.delay);
    bool spent = false; // a one-shot timer that has fired by itself
    Clock::time_point due = Clock::now() + delay;
    while (!timer->killed) {
        if (timer->firesAsked > 0) {
            --timer->firesAsked;
            Call(*timer, lock);
        } else if (timersHeld.load() || spent) {
            timer->changed.wait(lock);
        } else if (Clock::now() < due) {
            timer->changed.wait_until(lock, due);
        } else {
            Call(*timer, lock);
            spent = !periodic;
            due = std::max(due + delay, Clock::now());
        }
    }
    if (!timer->Synchronous())
        Call(*timer, lock); // the callback Windows may still make after the kill
    timer->ended = true;
    timer->changed.notify_all();
}

class TimerTable {
public:
    TimerTable() = default;
    TimerTable(const TimerTable&) = delete;
    TimerTable& operator=(const TimerTable&) = delete;

    // Timers still running when the process ends are stopped, and the
    // threads of killed ones joined, before the objects their callbacks use
    // are destroyed.
    ~TimerTable() {
        std::vector<std::shared_ptr<HostTimer>> left;
        {
            std::lock_guard lock(mutex_);
            for (auto& entry : live_)
                left.push_back(std::move(entry.second));
            live_.clear();
            for (auto& timer : killed_)
                left.push_back(std::move(timer));
            killed_.clear();
        }
        for (auto& timer : left) {
            {
                std::lock_guard lock(timer->mutex);
                timer->killed = true;
            }
            timer->changed.notify_all();
            if (timer->thread.joinable())
                timer->thread.join();
        }
    }

    UINT Add(std::shared_ptr<HostTimer> timer) {
        std::lock_guard lock(mutex_);
        do {
            ++lastId_;
        } while (lastId_ == 0 || live_.contains(lastId_));
        timer->id = lastId_;
        live_.emplace(lastId_, std::move(timer));
        return lastId_;
    }

    std::shared_ptr<HostTimer> Remove(UINT id) {
        std::lock_guard lock(mutex_);
        auto found = live_.find(id);
        if (found == live_.end())
            return nullptr;
        std::shared_ptr<HostTimer> timer = std::move(found->second);
        live_.erase(found);
        return timer;
    }

    std::vector<std::shared_ptr<HostTimer>> Live() {
        std::lock_guard lock(mutex_);
        std::vector<std::shared_ptr<HostTimer>> timers;
        for (auto& entry : live_)
            timers.push_back(entry.second);
        return timers;
    }

    // A killed timer whose thread is not joined at the kill: it still makes
    // its last callback, or it is the thread that killed it.
    void KeepUntilEnded(std::shared_ptr<HostTimer> timer) {
        std::lock_guard lock(mutex_);
        killed_.push_back(std::move(timer));
    }

    // Joins the threads of killed timers that have ended. The table's lock is
    // never held while a timer's is taken.
    void Reap() {
        std::vector<std::shared_ptr<HostTimer>> candidates;
        {
            std::lock_guard lock(mutex_);
            candidates = killed_;
        }
        std::vector<std::shared_ptr<HostTimer>> ended;
        for (auto& timer : candidates) {
            std::lock_guard timerLock(timer->mutex);
            if (timer->ended && timer.get() != currentTimer)
                ended.push_back(timer);
        }
        std::vector<std::shared_ptr<HostTimer>> mine;
        {
            std::lock_guard lock(mutex_);
            for (auto& timer : ended) {
                auto found = std::find(killed_.begin(), killed_.end(), timer);
                if (found != killed_.end()) {
                    killed_.erase(found);
                    mine.push_back(timer);
                }
            }
        }
        for (auto& timer : mine)
            timer->thread.join();
    }

private:
    std::mutex mutex_;
    std::map<UINT, std::shared_ptr<HostTimer>> live_;
    std::vector<std::shared_ptr<HostTimer>> killed_;
    UINT lastId_ = 0;
};

TimerTable& Timers() {
    static TimerTable table;
    return table;
}

} // namespace

void HostFailTimeSetEvent(int count) {
    timeSetEventFaults.store(count);
}

std::vector<HostTimerRequest> HostLiveTimers() {
    std::vector<HostTimerRequest> requests;
    for (const auto& timer : Timers().Live())
        requests.push_back(timer->request);
    return requests;
}

void HostHoldTimers(bool held) {
    timersHeld.store(held);
    for (const auto& timer : Timers().Live()) {
        std::lock_guard lock(timer->mutex);
        timer->changed.notify_all();
    }
}

int HostFireTimers() {
    const auto timers = Timers().Live();
    std::vector<unsigned long long> targets;
    for (const auto& timer : timers) {
        if (timer.get() == currentTimer)
            Refuse("HostFireTimers",
                   "called from a timer's own callback, it would wait for itself");
        std::lock_guard lock(timer->mutex);
        ++timer->firesAsked;
        targets.push_back(timer->calls + static_cast<unsigned long long>(timer->firesAsked));
        timer->changed.notify_all();
    }
    for (std::size_t i = 0; i < timers.size(); ++i) {
        HostTimer& timer = *timers[i];
        std::unique_lock lock(timer.mutex);
        if (!timer.changed.wait_for(lock, kCallbackBound,
                                    [&] { return timer.calls >= targets[i] || timer.killed; }))
            Refuse("HostFireTimers", "the callback did not return");
    }
    return static_cast<int>(timers.size());
}

MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user,
                      UINT flags) {
    Timers().Reap();
    if (delay < kMinDelay || delay > kMaxDelay || (flags & ~kKnownFlags) != 0 ||
        ((flags & TIME_CALLBACK_EVENT_SET) != 0 && (flags & TIME_CALLBACK_EVENT_PULSE) != 0))
        return 0;
    if ((flags & (TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE)) != 0)
        Refuse("timeSetEvent", "timers that set or pulse an event are not modelled");
    if (callback == nullptr || HostTakeFault(timeSetEventFaults))
        return 0;
    auto timer = std::make_shared<HostTimer>();
    timer->request = {delay, resolution, flags};
    timer->callback = callback;
    timer->user = user;

    // The thread's first act is to take the timer's lock, so it sees its id
    // and its own std::thread only once both are stored.
    std::lock_guard lock(timer->mutex);
    UINT id = Timers().Add(timer);
    try {
        timer->thread = std::thread(RunTimer, timer);
    } catch (const std::system_error&) {
        Timers().Remove(id);
        return 0;
    }
    return id;
}

MMRESULT timeKillEvent(UINT timerId) {
    Timers().Reap();
    std::shared_ptr<HostTimer> timer = Timers().Remove(timerId);
    if (timer == nullptr)
        return MMSYSERR_INVALPARAM;
    {
        std::lock_guard lock(timer->mutex);
        timer->killed = true;
    }
    timer->changed.notify_all();
    if (timer->Synchronous() && timer.get() != currentTimer)
        timer->thread.join();
    else
        Timers().KeepUntilEnded(std::move(timer));
    return MMSYSERR_NOERROR;
}
