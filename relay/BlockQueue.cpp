// The captured-block queue between the capture callback and the pump.
//
// Only the capture callback appends and only the pump removes (the user-
// interface thread clears it, but only once the pump timer is off and capture
// stopped), so the count read without the lock can only be an underestimate
// for the remover (a block appended meanwhile waits for the next tick) and an
// overestimate for the appender (a block removed meanwhile makes room it does
// not use): while the driver calls back one buffer at a time the queue never
// holds more than MaxQueuedBlocks.
// The lock is held only for the list change itself; copying the bytes and
// freeing a block happen outside it.
#include "mWavInOut.h"

#include "RelayTrace.h"

#include <cstring>
#include <mutex>
#include <new>

namespace {
std::atomic<std::int64_t> LiveBlocks{0};
} // namespace

TCapturedBlock::TCapturedBlock(const void* data, std::size_t size)
    : bytes_(static_cast<const std::uint8_t*>(data),
             static_cast<const std::uint8_t*>(data) + size) {
    LiveBlocks.fetch_add(1, std::memory_order_relaxed);
}

TCapturedBlock::~TCapturedBlock() {
    LiveBlocks.fetch_sub(1, std::memory_order_relaxed);
}

std::int64_t TCapturedBlock::Live() {
    return LiveBlocks.load(std::memory_order_relaxed);
}

TWaveInRec& WaveIn = *new TWaveInRec;

// Runs in the capture callback, on a driver thread: a failed allocation (of
// the block, its bytes or the list's room for it) loses this buffer's sound,
// as a full queue does, instead of unwinding into the driver.
void PushBlock(const void* data, std::int32_t size) noexcept {
    if (WaveIn.Count.load() >= MaxQueuedBlocks) {
        TraceRelay(TRelayStep::QueueFull);
        return;
    }
    try {
        auto block =
            std::make_unique<TCapturedBlock>(data, size > 0 ? static_cast<std::size_t>(size) : 0);
        std::lock_guard held(WaveIn.Lock);
        WaveIn.Blocks.push_back(std::move(block));
        WaveIn.Count.store(static_cast<int>(WaveIn.Blocks.size()));
    } catch (const std::bad_alloc&) {
    }
}

std::unique_ptr<TCapturedBlock> PopBlock() {
    if (WaveIn.Count.load() == 0)
        return nullptr;
    std::lock_guard held(WaveIn.Lock);
    if (WaveIn.Blocks.empty())
        return nullptr;
    auto block = std::move(WaveIn.Blocks.front());
    WaveIn.Blocks.pop_front();
    WaveIn.Count.store(static_cast<int>(WaveIn.Blocks.size()));
    return block;
}

void ClearBlocks() {
    if (WaveIn.Count.load() == 0)
        return;
    std::deque<std::unique_ptr<TCapturedBlock>> dropped;
    {
        std::lock_guard held(WaveIn.Lock);
        dropped.swap(WaveIn.Blocks);
        WaveIn.Count.store(0);
    }
}
