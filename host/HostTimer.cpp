// Host stand-in for the multimedia timer. Each timer has a thread of its own
// that sleeps until the next due time and calls the callback there, keeping
// the period's phase so the average rate is exact; after a callback that
// overran, it fires once at once and does not make up the missed periods.
// The resolution is not modelled. A one-shot timer keeps its id until it is
// killed. timeKillEvent returns only when no callback
// of that timer is running any more (unless called from that very callback),
// so the user data may be destroyed as soon as it returns.
#include "HostFaults.h"
#include "HostWinApi.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> timeSetEventFaults{0};

struct HostTimer {
    UINT id = 0;
    std::chrono::milliseconds delay{0};
    bool periodic = false;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;

    std::mutex mutex;
    std::condition_variable killed;
    bool isKilled = false;
    std::thread thread;
};

// The timer whose callback runs on the current thread, so a callback that
// kills its own timer is not made to wait for itself.
thread_local HostTimer* currentTimer = nullptr;

void RunTimer(const std::shared_ptr<HostTimer>& timer) {
    currentTimer = timer.get();
    std::unique_lock lock(timer->mutex);
    Clock::time_point due = Clock::now() + timer->delay;
    for (;;) {
        if (timer->killed.wait_until(lock, due, [&] { return timer->isKilled; })) {
            return;
        }
        lock.unlock();
        timer->callback(timer->id, 0, timer->user, 0, 0);
        lock.lock();
        if (!timer->periodic) {
            return;
        }
        due += timer->delay;
        due = std::max(due, Clock::now());
    }
}

void StopTimer(const std::shared_ptr<HostTimer>& timer) {
    {
        std::lock_guard lock(timer->mutex);
        timer->isKilled = true;
    }
    timer->killed.notify_all();
    if (currentTimer == timer.get()) {
        timer->thread.detach();
    } else {
        timer->thread.join();
    }
}

class TimerTable {
public:
    TimerTable() = default;
    TimerTable(const TimerTable&) = delete;
    TimerTable& operator=(const TimerTable&) = delete;

    // Timers still running when the process ends are stopped before the
    // objects their callbacks use are destroyed.
    ~TimerTable() {
        std::vector<std::shared_ptr<HostTimer>> left;
        {
            std::lock_guard lock(mutex_);
            for (auto& entry : timers_) {
                left.push_back(std::move(entry.second));
            }
            timers_.clear();
        }
        for (auto& timer : left) {
            StopTimer(timer);
        }
    }

    UINT Add(std::shared_ptr<HostTimer> timer) {
        std::lock_guard lock(mutex_);
        do {
            ++lastId_;
        } while (lastId_ == 0 || timers_.contains(lastId_));
        timer->id = lastId_;
        timers_.emplace(lastId_, std::move(timer));
        return lastId_;
    }

    std::shared_ptr<HostTimer> Remove(UINT id) {
        std::lock_guard lock(mutex_);
        auto found = timers_.find(id);
        if (found == timers_.end()) {
            return nullptr;
        }
        std::shared_ptr<HostTimer> timer = std::move(found->second);
        timers_.erase(found);
        return timer;
    }

private:
    std::mutex mutex_;
    std::map<UINT, std::shared_ptr<HostTimer>> timers_;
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

MMRESULT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    if (delay == 0 || callback == nullptr || HostTakeFault(timeSetEventFaults)) {
        return 0;
    }
    auto timer = std::make_shared<HostTimer>();
    timer->delay = std::chrono::milliseconds(delay);
    timer->periodic = (flags & TIME_PERIODIC) != 0;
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
    std::shared_ptr<HostTimer> timer = Timers().Remove(timerId);
    if (timer == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    StopTimer(timer);
    return MMSYSERR_NOERROR;
}
