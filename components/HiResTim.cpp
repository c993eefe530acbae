// How it works
//
// Three threads meet here. The multimedia timer calls TimerCallback on its own
// thread once per period, and that only sets TickEvent. The worker
// (TTimerThread) blocks on TickEvent and runs OnTimer each time it wakes.
// Because the event resets itself as the worker wakes, ticks that arrive while
// the handler runs collapse into one: a slow handler is called again at once,
// and missed periods are not made up. The thread that sets Enabled starts and
// stops both.
//
// Enabling creates the multimedia timer first and starts the worker only once
// the timer exists, so a failed enabling leaves no worker behind that could
// serve a tick beside the next enabling's worker. TickEvent is not cleared: a
// tick left from an earlier run is served at once.
//
// Disabling must not cut the worker off inside OnTimer, which may hold locks
// other threads need (the pump holds the block queue's lock). It first kills
// the multimedia timer synchronously, so no callback can reach this object
// afterwards. Then it sets the worker's own stop event and joins it: a
// handler run in progress finishes, and no new run starts, since the worker
// waits on the stop event and TickEvent together, the stop event first, and
// ends whenever the wait answers for anything but a tick. When disabling
// returns, OnTimer is not running and will not be called again. TickEvent
// carries only ticks: a disable leaves no wake-up in it that the next
// enabling could take for one, while a real tick still pending (one that came
// as the worker was being stopped, or after an exception had ended it) is
// served at once by the next enabling.
//
// An exception escaping OnTimer ends the worker silently. The component stays
// enabled, its multimedia timer still setting TickEvent, until it is disabled;
// disabling then joins the ended worker as usual.
#include "HiResTim.h"

#include <utility>

namespace {

HANDLE CreateStopEvent() {
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (stop == nullptr) {
        throw EHiResTimer();
    }
    return stop;
}

} // namespace

TTimerThread::TTimerThread(THiResTimer* owner)
    : Owner(owner), Stop(CreateStopEvent()), thread_([this] {
          try {
              Execute();
          } catch (...) {
              // The handler's exception ends the worker and is reported nowhere.
          }
      }) {}

TTimerThread::~TTimerThread() {
    SetEvent(Stop.get());
    thread_.join();
}

// When both are set, the wait answers for the stop, the first of the two, and
// leaves the tick pending. A failed wait is no tick either.
void TTimerThread::Execute() {
    const HANDLE events[] = {Stop.get(), Owner->TickEvent.get()};
    while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        Owner->CallOnTimer();
    }
}

THiResTimer::THiResTimer() : TickEvent(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

// TickEvent is closed after this, once the worker has gone.
THiResTimer::~THiResTimer() {
    SetEnabled(false);
}

void THiResTimer::SetEnabled(bool value) {
    if (value == Enabled()) {
        return;
    }
    if (value) {
        StartTimer();
        try {
            Worker = std::make_unique<TTimerThread>(this);
        } catch (...) {
            timeKillEvent(TimerId);
            throw;
        }
        enabled_.store(true);
    } else {
        timeKillEvent(TimerId);
        Worker.reset();
        enabled_.store(false);
    }
}

TNotifyEvent THiResTimer::OnTimer() const {
    std::lock_guard lock(onTimerLock_);
    return onTimer_;
}

void THiResTimer::SetOnTimer(TNotifyEvent handler) {
    std::lock_guard lock(onTimerLock_);
    onTimer_ = std::move(handler);
}

// Without TickEvent no worker could ever be woken, so the timer counts as one
// that cannot be created.
void THiResTimer::StartTimer() {
    if (!TickEvent) {
        throw EHiResTimer();
    }
    TimerId = timeSetEvent(interval_, resolution_, TimerCallback, reinterpret_cast<DWORD_PTR>(this),
                           TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    if (TimerId == 0) {
        throw EHiResTimer();
    }
}

void THiResTimer::CallOnTimer() {
    // A copy, so the handler may replace itself and a concurrent change does
    // not destroy the function being run.
    TNotifyEvent handler = OnTimer();
    if (handler) {
        handler(this);
    }
}

void CALLBACK THiResTimer::TimerCallback(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    if (user != 0) {
        SetEvent(reinterpret_cast<THiResTimer*>(user)->TickEvent.get());
    }
}
