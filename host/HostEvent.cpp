// Host stand-in for kernel events and their handles: auto- and manual-reset
// events that threads block on, with Windows' semantics (an auto-reset event
// releases one waiter and resets itself; setting it twice before anyone waits
// counts once; a wait on several objects ends for the first of them, in array
// order, that is signalled, and changes only that one).
//
// It is no kinder than Windows. A handle used after CloseHandle, or one never
// opened, stops the test: on Windows the value may by then name another
// object, which the call would change or close unseen. So does closing a
// handle that a thread still waits on, which Windows leaves undefined.
#include "HostFaults.h"
#include "HostHandle.h"
#include "HostObjects.h"
#include "HostWinApi.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace {

std::atomic<int> createEventFaults{0};

// The table of open handles, with the one lock and condition that every
// object's state and every wait go through. Never destroyed: a timer thread
// may still set an event while the process ends.
struct HandleTable {
    std::mutex lock;
    std::condition_variable changed;
    std::set<HostHandle*> open;
};

HandleTable& Table() {
    static HandleTable* const table = new HandleTable;
    return *table;
}

[[noreturn]] void Refuse(const char* call, const char* why) {
    std::fprintf(stderr, "host kernel objects: %s: %s\n", call, why);
    std::abort();
}

// The object behind a handle that is not null, which must be open.
HostHandle* OpenObject(HANDLE handle, const char* call) {
    auto* object = static_cast<HostHandle*>(handle);
    if (!Table().open.contains(object))
        Refuse(call, "a handle that is not open (closed, or never opened): on Windows it may "
                     "name another object by now");
    return object;
}

class HostEvent final : public HostHandle {
public:
    HostEvent(bool manualReset, bool signalled)
        : manualReset_(manualReset), signalled_(signalled) {}

    bool Waitable() const override { return true; }
    bool Signalled() const override { return signalled_; }
    void Satisfy() override {
        if (!manualReset_)
            signalled_ = false;
    }
    void Set() { signalled_ = true; }
    void Reset() { signalled_ = false; }

private:
    const bool manualReset_;
    bool signalled_;
};

// Null, or the event behind an open handle; stops the test for an open
// handle of another kind.
HostEvent* EventOf(HANDLE handle, const char* call) {
    if (handle == nullptr)
        return nullptr;
    auto* event = dynamic_cast<HostEvent*>(OpenObject(handle, call));
    if (event == nullptr)
        Refuse(call, "a handle that is no event");
    return event;
}

DWORD Fail(DWORD error) {
    SetLastError(error);
    return WAIT_FAILED;
}

} // namespace

void HostFailCreateEvent(int count) {
    createEventFaults.store(count);
}

int HostOpenHandles() {
    std::lock_guard held(Table().lock);
    return static_cast<int>(Table().open.size());
}

int HostSignalledObjects() {
    std::lock_guard held(Table().lock);
    int signalled = 0;
    for (const HostHandle* object : Table().open)
        signalled += object->Signalled() ? 1 : 0;
    return signalled;
}

HostHandle* HostObjectOf(HANDLE handle, const char* call) {
    std::lock_guard held(Table().lock);
    return OpenObject(handle, call);
}

HANDLE HostOpenHandle(HostHandle* object) {
    std::lock_guard held(Table().lock);
    Table().open.insert(object);
    return object;
}

// Named events would need a namespace shared between processes; the program
// uses none, so a name makes the call fail instead of being ignored.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    if (name != nullptr || HostTakeFault(createEventFaults)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return HostOpenHandle(new HostEvent(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) {
    HandleTable& table = Table();
    {
        std::lock_guard held(table.lock);
        HostEvent* target = EventOf(event, "SetEvent");
        if (target == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        target->Set();
    }
    table.changed.notify_all();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    std::lock_guard held(Table().lock);
    HostEvent* target = EventOf(event, "ResetEvent");
    if (target == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    target->Reset();
    return TRUE;
}

// Waits for any one of the objects (waiting for all of them is not modelled:
// the program never asks for it).
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (waitAll != FALSE)
        Refuse("WaitForMultipleObjects", "waiting for all objects is not modelled");
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    HandleTable& table = Table();
    std::unique_lock held(table.lock);
    HostHandle* objects[MAXIMUM_WAIT_OBJECTS];
    for (DWORD i = 0; i < count; ++i) {
        if (handles[i] == nullptr)
            return Fail(ERROR_INVALID_HANDLE);
        objects[i] = OpenObject(handles[i], "WaitForMultipleObjects");
        if (!objects[i]->Waitable())
            return Fail(ERROR_INVALID_HANDLE);
        for (DWORD j = 0; j < i; ++j)
            if (objects[j] == objects[i])
                return Fail(ERROR_INVALID_PARAMETER); // Windows refuses a handle twice
    }
    DWORD signalled = count;
    auto anySignalled = [&] {
        for (signalled = 0; signalled < count; ++signalled)
            if (objects[signalled]->Signalled())
                return true;
        return false;
    };
    for (DWORD i = 0; i < count; ++i)
        ++objects[i]->waiters;
    bool ended = true;
    if (milliseconds == INFINITE)
        table.changed.wait(held, anySignalled);
    else
        ended = table.changed.wait_for(held, std::chrono::milliseconds(milliseconds), anySignalled);
    for (DWORD i = 0; i < count; ++i)
        --objects[i]->waiters;
    if (!ended)
        return WAIT_TIMEOUT;
    objects[signalled]->Satisfy();
    return WAIT_OBJECT_0 + signalled;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}

BOOL CloseHandle(HANDLE handle) {
    if (handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    HostHandle* object;
    {
        std::lock_guard held(Table().lock);
        object = OpenObject(handle, "CloseHandle");
        if (object->waiters > 0)
            Refuse("CloseHandle", "a handle that another thread waits on (undefined on Windows)");
        Table().open.erase(object);
    }
    delete object;
    return TRUE;
}
