#include "PrevInst.h"

#include <memory>
#include <utility>

HANDLE TPrevInst::Check(const std::string& name) {
    Release();
    if (name.size() > MaxNameLength)
        return nullptr;
    UniqueHandle semaphore(CreateSemaphoreA(nullptr, 0, 1, name.c_str()));
    if (!semaphore || GetLastError() == ERROR_ALREADY_EXISTS)
        return nullptr;
    handle_ = std::move(semaphore);
    return handle_.get();
}

void TPrevInst::Release() {
    handle_.reset();
}

TPrevInst* HoldInstanceGuard(const std::string& name) {
    auto guard = std::make_unique<TPrevInst>();
    if (guard->Check(name) == nullptr)
        return nullptr;
    return guard.release();
}
