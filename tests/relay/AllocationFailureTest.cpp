// The capture callback runs on a driver thread, inside the driver's frames:
// when the copy of a recorded buffer cannot be allocated, its sound is lost,
// as with a full queue, the buffer still goes back to the device and nothing
// unwinds out of the callback. Allocation failures are made by this program's
// own operator new: armed, it lets a given number of allocations through and
// fails the next one, once, on any thread but the one it spares.
#include "RelayFixture.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

// Allocations still let through before the one that fails; -1: none fails.
std::atomic<int> AllocationsBeforeFailure{-1};
std::atomic<std::thread::id> SparedThread{};

bool FailThisAllocation() {
    if (std::this_thread::get_id() == SparedThread.load())
        return false;
    int left = AllocationsBeforeFailure.load();
    while (left >= 0) {
        if (AllocationsBeforeFailure.compare_exchange_weak(left, left - 1))
            return left == 0;
    }
    return false;
}

} // namespace

void* operator new(std::size_t size) {
    if (FailThisAllocation())
        throw std::bad_alloc();
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

static_assert(noexcept(WaveInCallback(HDRVR{}, 0, 0, 0, 0)));
static_assert(noexcept(WaveOutCallback(HDRVR{}, 0, 0, 0, 0)));

class AllocationFailureTest : public RelayTest {
protected:
    void SetUp() override {
        RelayTest::SetUp();
        SparedThread = std::this_thread::get_id();
    }
    void TearDown() override {
        AllocationsBeforeFailure = -1;
        RelayTest::TearDown();
    }
    // Whether the armed failure has happened.
    static bool Failed() { return AllocationsBeforeFailure.load() < 0; }
};

TEST_F(AllocationFailureTest, ABlockThatCannotBeAllocatedIsDroppedAndItsBufferGoesBack) {
    AddStandardDevices();
    ASSERT_TRUE(OpenWaveIn(WideString(), 1, 22050, 16));
    StartWaveIn();
    // On the driver's thread, the callback's first allocation: the block.
    AllocationsBeforeFailure = 0;
    ASSERT_EQ(sim::CompleteCapture(1), 1);
    EXPECT_TRUE(Failed()) << "the callback allocated nothing";
    EXPECT_EQ(WaveIn.Count, 0) << "a block was queued without its allocation";
    EXPECT_EQ(TCapturedBlock::Live(), 0);
    EXPECT_EQ(sim::QueuedBuffers(sim::Direction::In), 5) << "the buffer did not go back";

    ASSERT_EQ(sim::CompleteCapture(1), 1);
    EXPECT_EQ(WaveIn.Count, 1) << "the next buffer was not queued";
    StopWaveIn();
    CloseWaveIn();
}

// The block is the first allocation of a push, its bytes the second: either
// failing leaves no block, queued or half made, and the push raises nothing
// (the callback that makes it is noexcept, which would end the program).
TEST_F(AllocationFailureTest, APushWhoseBlockOrBytesCannotBeAllocatedQueuesNothing) {
    const std::int16_t samples[4] = {1000, 1000, 1000, 1000};
    for (const int before : {0, 1}) {
        SCOPED_TRACE(before == 0 ? "the block" : "its bytes");
        SparedThread = std::thread::id{};
        AllocationsBeforeFailure = before;
        PushBlock(samples, sizeof samples);
        const bool failed = Failed();
        AllocationsBeforeFailure = -1;
        SparedThread = std::this_thread::get_id();
        EXPECT_TRUE(failed) << "the push made fewer allocations";
        EXPECT_EQ(WaveIn.Count, 0);
        EXPECT_EQ(TCapturedBlock::Live(), 0);
    }
    PushBlock(samples, sizeof samples);
    EXPECT_EQ(WaveIn.Count, 1);
    ClearBlocks();
}

} // namespace
