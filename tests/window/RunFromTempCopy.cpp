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

std::string OwnPath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

int RunCopy(int argc, char** argv) {
    const TTempFolder folder;
    const std::string own = OwnPath();
    const std::string copy = folder.File(std::filesystem::path(own).filename().string());
    if (!CopyFileA(own.c_str(), copy.c_str(), TRUE)) {
        std::fprintf(stderr, "cannot copy %s to %s\n", own.c_str(), copy.c_str());
        return 1;
    }
    std::string commandLine = "\"" + copy + "\"";
    for (int i = 1; i < argc; ++i)
        commandLine += " \"" + std::string(argv[i]) + "\"";

    SetEnvironmentVariableA(CopyMarker, "1");
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(copy.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.Path().c_str(), &startup, &process)) {
        std::fprintf(stderr, "cannot start %s\n", copy.c_str());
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
    std::printf("running from %s\n", OwnPath().c_str());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
