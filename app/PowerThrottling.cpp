#include "PowerThrottling.h"

#include "SystemFunction.h"
#include "WinApi.h"

bool KeepTimerResolutionWhileHidden() noexcept {
    using SetProcessInformationFunction =
        BOOL(WINAPI*)(HANDLE, PROCESS_INFORMATION_CLASS, LPVOID, DWORD);
    const auto setProcessInformation =
        FindSystemFunction<SetProcessInformationFunction>("kernel32.dll", "SetProcessInformation");
    if (!setProcessInformation)
        return false;
    // The timer-resolution rule in the control mask and not in the state
    // mask: the system is to leave it off for this process.
    PROCESS_POWER_THROTTLING_STATE state{};
    state.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
    state.ControlMask = PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION;
    state.StateMask = 0;
    return setProcessInformation(GetCurrentProcess(), ProcessPowerThrottling, &state,
                                 sizeof state) != FALSE;
}
