// Functions of the system that not every Windows the program runs on has are
// looked up at run time, not imported: a program that imports a function the
// system lacks does not start at all.
#pragma once

#include "WinApi.h"

// The function of a system DLL the process has loaded, as a pointer of type
// Function; null when this Windows does not have it.
template <typename Function> Function FindSystemFunction(const char* dll, const char* name) {
    HMODULE module = GetModuleHandleA(dll);
    if (!module)
        return nullptr;
    // Through the generic function type, which converts to any other.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}
