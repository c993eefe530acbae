// Host stand-in for kernel events and their handles: auto- and manual-reset
// events that threads block on, with Windows' semantics (an auto-reset event
// releases one waiter and resets itself; setting it twice before anyone waits
// counts once).
#include "HostFaults.h"
#include "HostHandle.h"
#include "HostWinApi.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

std::atomic<int> createEventFaults{0};

class HostEvent final : public HostHandle {
public:
    HostEvent(bool manualReset, bool signalled)
        : manualReset_(manualReset), signalled_(signalled) {}

    void Set() {
        {
            std::lock_guard lock(mutex_);
            signalled_ = true;
        }
        if (manualReset_) {
            changed_.notify_all();
        } else {
            changed_.notify_one();
        }
    }

    void Reset() {
        std::lock_guard lock(mutex_);
        signalled_ = false;
    }

    DWORD Wait(DWORD milliseconds) override {
        std::unique_lock lock(mutex_);
        auto isSignalled = [this] { return signalled_; };
        if (milliseconds == INFINITE) {
            changed_.wait(lock, isSignalled);
        } else if (!changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), isSignalled)) {
            return WAIT_TIMEOUT;
        }
        if (!manualReset_) {
            signalled_ = false;
        }
        return WAIT_OBJECT_0;
    }

private:
    const bool manualReset_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_;
};

HostEvent* AsEvent(HANDLE handle) {
    return dynamic_cast<HostEvent*>(static_cast<HostHandle*>(handle));
}

} // namespace

void HostFailCreateEvent(int count) {
    createEventFaults.store(count);
}

// Named events would need a namespace shared between processes; the program
// uses none, so a name makes the call fail instead of being ignored.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    if (name != nullptr || HostTakeFault(createEventFaults)) {
        return nullptr;
    }
    return static_cast<HostHandle*>(new HostEvent(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) {
    HostEvent* target = AsEvent(event);
    if (target == nullptr) {
        return FALSE;
    }
    target->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    HostEvent* target = AsEvent(event);
    if (target == nullptr) {
        return FALSE;
    }
    target->Reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    if (object == nullptr) {
        return WAIT_FAILED;
    }
    return static_cast<HostHandle*>(object)->Wait(milliseconds);
}

BOOL CloseHandle(HANDLE object) {
    if (object == nullptr) {
        return FALSE;
    }
    delete static_cast<HostHandle*>(object);
    return TRUE;
}
