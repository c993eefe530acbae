#include "PrevInst.h"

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
