// Ends the session for one program as Windows announces it, by a sign-out or
// by an installer's request through the Restart Manager:
//   end_session PROGRAM closeapp|logoff SECONDS
// sends every top-level window of each process whose file is PROGRAM (as
// EnumWindows lists them: the windows the system addresses, hidden ones
// too) WM_QUERYENDSESSION, and when every one has answered TRUE,
// WM_ENDSESSION with wParam TRUE, each with the lParam ENDSESSION_CLOSEAPP
// (the Restart Manager, for an installer that must replace a file the
// program holds) or ENDSESSION_LOGOFF (a sign-out). Each message waits at
// most SECONDS for its answer.
//
// Prints "windows N", then a line a window and message: "query WINDOW CLASS:
// TRUE|FALSE|no answer (error E)" and "end WINDOW CLASS: answered|no answer
// (error E)" (a program that ends on the end may be gone before the rest of
// its windows are told). Exits 0 when PROGRAM had a window and every one
// answered the question TRUE, 1 otherwise (no end is sent then, as the
// system sends none), 2 for a wrong command line.
#include "WinApi.h"

#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct TTarget {
    std::vector<DWORD> processes;
    std::vector<HWND> windows;
};

std::vector<DWORD> ProcessesOf(const wchar_t* program) {
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (CompareStringOrdinal(entry.szExeFile, -1, program, -1, TRUE) == CSTR_EQUAL)
            found.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return found;
}

BOOL CALLBACK AddWindowOf(HWND window, LPARAM target) {
    TTarget& t = *reinterpret_cast<TTarget*>(target);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    for (DWORD p : t.processes) {
        if (p == process)
            t.windows.push_back(window);
    }
    return TRUE;
}

// The answer to MESSAGE, or false with the error in ERROR when there was none
// within BOUND (a window that is gone or a program that does not answer).
bool Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT bound, DWORD_PTR& answer,
         DWORD& error) {
    answer = 0;
    if (SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, bound, &answer) != 0)
        return true;
    error = GetLastError();
    return false;
}

void Say(const char* what, HWND window, const char* said) {
    char name[256] = "";
    GetClassNameA(window, name, sizeof name);
    std::printf("%s %p %s: %s\n", what, static_cast<void*>(window), name, said);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 ||
        (std::strcmp(argv[2], "closeapp") != 0 && std::strcmp(argv[2], "logoff") != 0)) {
        std::printf("usage: end_session PROGRAM closeapp|logoff SECONDS\n");
        return 2;
    }
    wchar_t program[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, argv[1], -1, program, MAX_PATH) == 0) {
        std::printf("usage: end_session PROGRAM closeapp|logoff SECONDS\n");
        return 2;
    }
    const LPARAM reasons =
        std::strcmp(argv[2], "closeapp") == 0 ? ENDSESSION_CLOSEAPP : LPARAM(ENDSESSION_LOGOFF);
    const UINT bound = static_cast<UINT>(std::atoi(argv[3])) * 1000;

    TTarget target;
    target.processes = ProcessesOf(program);
    EnumWindows(AddWindowOf, reinterpret_cast<LPARAM>(&target));
    std::printf("windows %u\n", static_cast<unsigned>(target.windows.size()));
    bool everyOneAgrees = !target.windows.empty();
    for (HWND window : target.windows) {
        DWORD_PTR answer = 0;
        DWORD error = 0;
        char said[64];
        if (Ask(window, WM_QUERYENDSESSION, 0, reasons, bound, answer, error))
            std::snprintf(said, sizeof said, "%s", answer != 0 ? "TRUE" : "FALSE");
        else
            std::snprintf(said, sizeof said, "no answer (error %lu)", error);
        everyOneAgrees = everyOneAgrees && answer != 0;
        Say("query", window, said);
    }
    if (!everyOneAgrees)
        return 1;
    for (HWND window : target.windows) {
        DWORD_PTR answer = 0;
        DWORD error = 0;
        char said[64] = "answered";
        if (!Ask(window, WM_ENDSESSION, TRUE, reasons, bound, answer, error))
            std::snprintf(said, sizeof said, "no answer (error %lu)", error);
        Say("end", window, said);
    }
    std::fflush(stdout);
    return 0;
}
