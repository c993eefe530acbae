// What a timer handler saw: how often it ran, on which worker threads, with
// which sender, and whether two runs ever overlapped. Tests wait on it with a
// generous limit instead of sleeping for a guessed time.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// A number for the calling thread that no later thread gets again, unlike
// thread ids, which the system may reuse once a thread has been joined.
inline int ThreadToken() {
    static std::atomic<int> next{0};
    thread_local const int token = ++next;
    return token;
}

class CallLog {
public:
    // Wraps `body` into a handler that records each run around it.
    std::function<void(void*)> Handler(std::function<void(int call)> body = {}) {
        return [this, body = std::move(body)](void* sender) {
            struct Leaving {
                CallLog* log;
                ~Leaving() { log->Leave(); }
            } leaving{this};
            int call = Enter(sender);
            if (body) {
                body(call);
            }
        };
    }

    // Waits until `done` holds, or the limit passes; `done` may use the
    // accessors below.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        std::unique_lock lock(mutex_);
        for (;;) {
            int seen = changes_;
            lock.unlock();
            if (done()) {
                return true;
            }
            lock.lock();
            if (!changed_.wait_until(lock, deadline, [&] { return changes_ != seen; })) {
                lock.unlock();
                return done();
            }
        }
    }
    bool WaitForCalls(int count, std::chrono::milliseconds limit = 10s) {
        return WaitUntil([this, count] { return Calls() >= count; }, limit);
    }
    bool WaitForFinishedCalls(int count, std::chrono::milliseconds limit = 10s) {
        return WaitUntil([this, count] { return FinishedCalls() >= count; }, limit);
    }

    int Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    int FinishedCalls() const {
        std::lock_guard lock(mutex_);
        return calls_ - running_;
    }
    std::set<int> Workers() const {
        std::lock_guard lock(mutex_);
        return workers_;
    }
    int MaxOverlap() const {
        std::lock_guard lock(mutex_);
        return maxOverlap_;
    }
    bool AllOnOtherThreadThan(std::thread::id thread) const {
        std::lock_guard lock(mutex_);
        return !threads_.contains(thread);
    }
    std::set<void*> Senders() const {
        std::lock_guard lock(mutex_);
        return senders_;
    }
    // Runs started after `moment`.
    int CallsSince(std::chrono::steady_clock::time_point moment) const {
        std::lock_guard lock(mutex_);
        int count = 0;
        for (auto start : starts_) {
            count += start > moment ? 1 : 0;
        }
        return count;
    }

private:
    int Enter(void* sender) {
        int call;
        {
            std::lock_guard lock(mutex_);
            starts_.push_back(std::chrono::steady_clock::now());
            workers_.insert(ThreadToken());
            threads_.insert(std::this_thread::get_id());
            senders_.insert(sender);
            maxOverlap_ = std::max(maxOverlap_, ++running_);
            call = ++calls_;
            ++changes_;
        }
        changed_.notify_all();
        return call;
    }
    void Leave() {
        {
            std::lock_guard lock(mutex_);
            --running_;
            ++changes_;
        }
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int changes_ = 0;
    int calls_ = 0;
    int running_ = 0;
    int maxOverlap_ = 0;
    std::vector<std::chrono::steady_clock::time_point> starts_;
    std::set<int> workers_;
    std::set<std::thread::id> threads_;
    std::set<void*> senders_;
};
