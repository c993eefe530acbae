// The window keeps its settings beside the running program (the program's
// path with ".ini"), so these tests run from a copy of their program in a
// fresh temporary folder: every run starts without a settings file and
// leaves none behind. The process ctest starts makes the copy, runs it with
// the same arguments, and ends with its exit code.
#include "TempFolder.h"
#include "WinApi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Set for the copy, so that it runs the tests instead of copying itself again.
constexpr char CopyMarker[] = "OSTRELLE_RUNNING_AS_COPY";

int RunCopy(int argc, char** argv) {
    const TTempFolder folder;
    const WideString own = OwnPath();
    const WideString copy = folder.File(PathOf(own).filename().u16string());
    if (!CopyFileW(own.c_str(), copy.c_str(), TRUE)) {
        std::fprintf(stderr, "cannot copy %s to %s\n", Utf8Text(own).c_str(),
                     Utf8Text(copy).c_str());
        return 1;
    }
    // The arguments are gtest's options, in ASCII.
    WideString commandLine = L"\"" + copy + L"\"";
    for (int i = 1; i < argc; ++i)
        commandLine += L" \"" + WideAscii(argv[i]) + L"\"";

    SetEnvironmentVariableA(CopyMarker, "1");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.Path().c_str(), &startup, &process)) {
        std::fprintf(stderr, "cannot start %s\n", Utf8Text(copy).c_str());
        return 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

} // namespace

int main(int argc, char** argv) {
    if (GetEnvironmentVariableA(CopyMarker, nullptr, 0) == 0)
        return RunCopy(argc, argv);
    std::printf("running from %s\n", Utf8Text(OwnPath()).c_str());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
