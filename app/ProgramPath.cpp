#include "ProgramPath.h"

#include "WinApi.h"

WideString ProgramPath() {
    // The system cuts a name that does not fit and says so only by filling
    // the buffer (Windows XP leaves out the NUL as well): a name that fills
    // it may be cut, and is asked for again in a larger one.
    WideString path(MAX_PATH, WCHAR{0});
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

WideString SettingsFileFor(const WideString& programPath) {
    const auto name = programPath.find_last_of(WideAscii("\\/:"));
    const auto dot = programPath.rfind(WCHAR{'.'});
    const bool hasExtension = dot != WideString::npos && (name == WideString::npos || dot > name);
    return (hasExtension ? programPath.substr(0, dot) : programPath) + WideAscii(".ini");
}
