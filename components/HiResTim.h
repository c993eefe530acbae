// THiResTimer: calls OnTimer periodically, with millisecond resolution, on a
// worker thread of its own (see HiResTim.cpp for how it works).
#pragma once

#include "NotifyEvent.h"
#include "UniqueHandle.h"
#include "WinApi.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

class EHiResTimer : public std::runtime_error {
public:
    EHiResTimer() : std::runtime_error("Unable to create a timer") {}
};

class THiResTimer;

// Runs the owner's OnTimer once per tick. The thread starts when the object
// is made; destroying the object wakes it through its own stop event, lets a
// handler run in progress finish and joins it. Making it raises EHiResTimer
// when the stop event cannot be created.
class TTimerThread {
public:
    explicit TTimerThread(THiResTimer* owner);
    TTimerThread(const TTimerThread&) = delete;
    TTimerThread& operator=(const TTimerThread&) = delete;
    ~TTimerThread();

    THiResTimer* const Owner;

private:
    void Execute();

    // Manual reset: once set it stays set, and the worker ends.
    const UniqueHandle Stop;
    std::thread thread_;
};

class THiResTimer {
public:
    THiResTimer();
    THiResTimer(const THiResTimer&) = delete;
    THiResTimer& operator=(const THiResTimer&) = delete;
    ~THiResTimer();

    // Enabling raises EHiResTimer when the timer cannot be created; disabling
    // returns only when no OnTimer call is running and none will start, so it
    // must not be called from OnTimer itself.
    bool Enabled() const noexcept { return enabled_.load(); }
    void SetEnabled(bool value);

    // Period and accuracy in milliseconds, read when the timer is enabled.
    UINT Interval() const noexcept { return interval_; }
    void SetInterval(UINT value) noexcept { interval_ = value; }
    UINT Resolution() const noexcept { return resolution_; }
    void SetResolution(UINT value) noexcept { resolution_ = value; }

    // Runs on the worker thread with this timer as the sender. May be changed
    // while the timer runs; a call already under way finishes with the old one.
    TNotifyEvent OnTimer() const;
    void SetOnTimer(TNotifyEvent handler);

private:
    friend class TTimerThread;

    void StartTimer();
    void CallOnTimer();
    static void CALLBACK TimerCallback(UINT timerId, UINT message, DWORD_PTR user,
                                       DWORD_PTR reserved1, DWORD_PTR reserved2);

    std::atomic<bool> enabled_{false};
    UINT interval_ = 100;
    UINT resolution_ = 100;
    mutable std::mutex onTimerLock_;
    TNotifyEvent onTimer_;

    // Null when it could not be created; the timer then cannot be enabled.
    const UniqueHandle TickEvent;
    UINT TimerId = 0;
    std::unique_ptr<TTimerThread> Worker;
};
