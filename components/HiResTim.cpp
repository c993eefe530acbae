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
// afterwards. Then it asks the worker to terminate, sets TickEvent to wake it
// from its wait, and joins it: a handler run in progress finishes, and as the
// worker checks the request after every wake-up before it calls the handler,
// no new run starts. When disabling returns, OnTimer is not running and will
// not be called again. The wake-up stays in TickEvent if the worker was inside
// the handler or had already ended; the next enabling serves it as a pending
// tick.
//
// An exception escaping OnTimer ends the worker silently. The component stays
// enabled, its multimedia timer still setting TickEvent, until it is disabled;
// disabling then joins the ended worker as usual.
#include "HiResTim.h"

#include <utility>

TTimerThread::TTimerThread(THiResTimer* owner)
    : Owner(owner), thread_([this] {
          try {
              Execute();
          } catch (...) {
              // The handler's exception ends the worker and is reported nowhere.
          }
      }) {}

TTimerThread::~TTimerThread() {
    terminated_.store(true);
    SetEvent(Owner->TickEvent.get());
    thread_.join();
}

void TTimerThread::Execute() {
    while (!Terminated()) {
        // A failed wait is no tick, so it must not lead to a handler call.
        if (WaitForSingleObject(Owner->TickEvent.get(), INFINITE) != WAIT_OBJECT_0 ||
            Terminated()) {
            return;
        }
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
