#include "PrevInst.h"

#include <memory>

HANDLE TPrevInst::Check(const std::string& name) {
    Release();
    if (name.size() > MaxNameLength)
        return nullptr;
    const HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, name.c_str());
    if (semaphore == nullptr)
        return nullptr;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(semaphore);
        return nullptr;
    }
    FHandle = semaphore;
    return FHandle;
}

void TPrevInst::Release() {
    if (FHandle != nullptr) {
        CloseHandle(FHandle);
        FHandle = nullptr;
    }
}

TPrevInst* HoldInstanceGuard(const std::string& name) {
    auto guard = std::make_unique<TPrevInst>();
    if (guard->Check(name) == nullptr)
        return nullptr;
    return guard.release();
}
