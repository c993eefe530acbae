// Test controls of the host's process stand-in (HostProcess.cpp): the
// program's own file name, and what the system does with the process's
// power-throttling request.
#pragma once

#include "HostWinApi.h"

#include <string>
#include <vector>

// The name GetModuleFileNameW answers for the program from now on. Until a
// test sets one, asking for it stops the test.
void HostSetModuleFileName(const std::u16string& path);

// SetProcessInformation as each Windows has it: none before Windows 8, one
// that refuses power throttling's timer-resolution flag before Windows 11,
// one that takes it from Windows 11 on.
enum class THostProcessInformation { Absent, Refuses, Takes };
void HostSetProcessInformationAs(THostProcessInformation system);

// Each call SetProcessInformation received, oldest first.
struct THostProcessInformationCall {
    HANDLE process;
    PROCESS_INFORMATION_CLASS informationClass;
    DWORD size;
    PROCESS_POWER_THROTTLING_STATE state; // when the class is ProcessPowerThrottling
};
std::vector<THostProcessInformationCall> HostProcessInformationCalls();
void HostForgetProcessInformationCalls();
