// Owners for the system's handles, so that no path forgets to give one back:
// one template for every kind, told the function that gives its kind back.
// The kernel's handles are owned here, below everything that uses them (the
// portable timer on the host too); the windowing layer defines its kinds
// (icons, menus, fonts, windows) with the same template in winui/Handles.h.
#pragma once

#include "WinApi.h"

#include <memory>
#include <type_traits>

template <typename Handle, auto Close> struct HandleCloser {
    void operator()(Handle handle) const noexcept { Close(handle); }
};

// Owns one handle of the kind Handle, given back with Close when the owner
// goes or takes another. Null is no handle.
template <typename Handle, auto Close>
using Unique = std::unique_ptr<std::remove_pointer_t<Handle>, HandleCloser<Handle, Close>>;

// A kernel object: an event, a semaphore, a file. CreateFileW fails with
// INVALID_HANDLE_VALUE rather than null: its result is owned only once that
// has been turned into null, or the owner would give back a handle that is
// none.
using UniqueHandle = Unique<HANDLE, CloseHandle>;
