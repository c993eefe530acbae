// Host stand-in for what the program asks of its own process: its file name,
// and the system functions it looks up at run time, of which only
// kernel32.dll's SetProcessInformation is modelled (for power throttling);
// asking for any other stops the test.
#include "HostProcess.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <strings.h>

namespace {

[[noreturn]] void NotModelled(const char* call, const char* what) {
    std::fprintf(stderr, "host process stand-in: %s: %s is not modelled\n", call, what);
    std::abort();
}

struct TProcess {
    std::mutex lock;
    std::optional<std::u16string> moduleFileName;
    THostProcessInformation system = THostProcessInformation::Takes;
    std::vector<THostProcessInformationCall> calls;
};

TProcess& Process() {
    static TProcess* const process = new TProcess;
    return *process;
}

// The one module the program may look a function up in.
HINSTANCE__* const Kernel32 = reinterpret_cast<HINSTANCE__*>(static_cast<std::uintptr_t>(0x7ff0));
HINSTANCE__* const ProgramModule =
    reinterpret_cast<HINSTANCE__*>(static_cast<std::uintptr_t>(0x400000));
HANDLE const CurrentProcess = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

std::u16string ModuleFileName(const char* call) {
    std::lock_guard held(Process().lock);
    if (!Process().moduleFileName)
        NotModelled(call, "the program's file name before a test has set it");
    return *Process().moduleFileName;
}

// Vista's answer for a buffer too small: cut to fit, with its NUL.
DWORD CopyName(const std::u16string& name, LPWSTR buffer, DWORD size) {
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const bool fits = name.size() < size;
    const std::size_t copied = fits ? name.size() : size - 1;
    for (std::size_t i = 0; i < copied; ++i)
        buffer[i] = static_cast<WCHAR>(name[i]);
    buffer[copied] = 0;
    if (!fits) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    SetLastError(0);
    return static_cast<DWORD>(copied);
}

BOOL WINAPI SetProcessInformationStandIn(HANDLE process, PROCESS_INFORMATION_CLASS informationClass,
                                         LPVOID information, DWORD size) {
    if (informationClass != ProcessPowerThrottling)
        NotModelled("SetProcessInformation", "a class other than ProcessPowerThrottling");
    THostProcessInformationCall call{process, informationClass, size, {}};
    if (information != nullptr && size == sizeof(PROCESS_POWER_THROTTLING_STATE))
        std::memcpy(&call.state, information, sizeof call.state);
    std::lock_guard held(Process().lock);
    Process().calls.push_back(call);
    if (process != CurrentProcess) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    constexpr ULONG Known =
        PROCESS_POWER_THROTTLING_EXECUTION_SPEED | PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION;
    // Before Windows 11 the system knows execution speed alone.
    const ULONG understood = Process().system == THostProcessInformation::Refuses
                                 ? PROCESS_POWER_THROTTLING_EXECUTION_SPEED
                                 : Known;
    const PROCESS_POWER_THROTTLING_STATE& state = call.state;
    if (information == nullptr || size != sizeof(PROCESS_POWER_THROTTLING_STATE) ||
        state.Version != PROCESS_POWER_THROTTLING_CURRENT_VERSION ||
        (state.ControlMask & ~understood) != 0 || (state.StateMask & ~state.ControlMask) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

} // namespace

void HostSetModuleFileName(const std::u16string& path) {
    std::lock_guard held(Process().lock);
    Process().moduleFileName = path;
}

void HostSetProcessInformationAs(THostProcessInformation system) {
    std::lock_guard held(Process().lock);
    Process().system = system;
}

std::vector<THostProcessInformationCall> HostProcessInformationCalls() {
    std::lock_guard held(Process().lock);
    return Process().calls;
}

void HostForgetProcessInformationCalls() {
    std::lock_guard held(Process().lock);
    Process().calls.clear();
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    if (module != nullptr)
        NotModelled("GetModuleFileNameW", "the file name of another module");
    return CopyName(ModuleFileName("GetModuleFileNameW"), fileName, size);
}

// The program's own module (a null name, as window classes are registered
// for) and kernel32.dll, where run-time lookups go.
HMODULE GetModuleHandleA(LPCSTR moduleName) {
    if (moduleName == nullptr)
        return ProgramModule;
    if (strcasecmp(moduleName, "kernel32.dll") != 0)
        NotModelled("GetModuleHandleA", "a module other than the program's own and kernel32.dll");
    return Kernel32;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (module != Kernel32 || procName == nullptr ||
        std::strcmp(procName, "SetProcessInformation") != 0)
        NotModelled("GetProcAddress", "a function other than kernel32.dll's SetProcessInformation");
    std::lock_guard held(Process().lock);
    if (Process().system == THostProcessInformation::Absent) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // Through the generic function type, as the system hands any function out.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&SetProcessInformationStandIn));
}

HANDLE GetCurrentProcess() {
    return CurrentProcess;
}
