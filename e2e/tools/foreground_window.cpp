// Tells which window Windows takes the keyboard's input for, the foreground
// window, as the system itself reports it:
//   foreground_window SECONDS CAPTION
// waits until the foreground window has the caption CAPTION, at most SECONDS,
// then prints "PROGRAM|CAPTION" of the foreground window it saw last (the
// file name of the program that made it and its caption; "none" when there
// was none) and exits 0 if that window had CAPTION, 1 if not.
#include "WinApi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Seen {
    char program[MAX_PATH] = "";
    char caption[256] = "";
    bool any = false;
};

Seen Foreground() {
    Seen seen;
    HWND window = GetForegroundWindow();
    if (window == nullptr)
        return seen;
    seen.any = true;
    GetWindowTextA(window, seen.caption, sizeof seen.caption);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process != nullptr) {
        char path[MAX_PATH];
        DWORD size = sizeof path;
        if (QueryFullProcessImageNameA(process, 0, path, &size)) {
            const char* name = std::strrchr(path, '\\');
            std::snprintf(seen.program, sizeof seen.program, "%s", name ? name + 1 : path);
        }
        CloseHandle(process);
    }
    return seen;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf("usage: foreground_window SECONDS CAPTION\n");
        return 2;
    }
    const DWORD bound = static_cast<DWORD>(std::atoi(argv[1])) * 1000;
    const char* caption = argv[2];
    const DWORD start = GetTickCount();
    Seen seen = Foreground();
    while (std::strcmp(seen.caption, caption) != 0 && GetTickCount() - start < bound) {
        Sleep(20);
        seen = Foreground();
    }
    if (seen.any)
        std::printf("%s|%s\n", seen.program, seen.caption);
    else
        std::printf("none\n");
    return std::strcmp(seen.caption, caption) == 0 ? 0 : 1;
}
