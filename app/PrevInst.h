// The single-instance guard: a named semaphore held for as long as the
// program runs. Only the name's existence matters; nothing waits on it, and
// its count is never used.
#pragma once

#include "UniqueHandle.h"
#include "WinApi.h"

#include <string>

inline constexpr char InstanceName[] = "KestmarOstrelle";

class TPrevInst {
public:
    // The longest name the guard takes; a longer one is refused rather than
    // cut short, which could collide with another program's shorter name.
    static constexpr std::size_t MaxNameLength = 255;

    TPrevInst() = default;
    TPrevInst(const TPrevInst&) = delete;
    TPrevInst& operator=(const TPrevInst&) = delete;
    ~TPrevInst() { Release(); }

    // Takes the named semaphore. Non-zero means this is the only holder of the
    // name; 0 means another holds it, or it could not be created, or the name
    // is too long. Whatever this guard held before is released first.
    HANDLE Check(const std::string& name);

    void Release();

private:
    UniqueHandle handle_;
};

// The guard of the whole run. It is never freed, so the name stays taken
// until the process has ended, after every destructor and the system's own
// teardown: a copy started while this one is still ending is refused. Null,
// with nothing kept, when another copy holds the name or it cannot be taken.
TPrevInst* HoldInstanceGuard(const std::string& name);
