// The relay at full speed for a minute (OSTRELLE_SOAK_SECONDS to change it):
// the driver records and plays as fast as it can while the pump timer runs.
#include "Relay.h"
#include "RelayFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

int SoakSeconds() {
    const char* text = std::getenv("OSTRELLE_SOAK_SECONDS");
    return text != nullptr ? std::atoi(text) : 60;
}

// Resident memory in KiB, from the kernel's view of this process.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

class SoakTest : public RelayTest {};

TEST_F(SoakTest, FullSpeedForAMinute) {
    AddStandardDevices();
    std::atomic<std::uint64_t> recorded{0};
    sim::SetCaptureSource([&](std::uint8_t* buffer, DWORD length) {
        std::memset(buffer, (++recorded % 4 == 0) ? 0x00 : 0x40, length); // every 4th is quiet
        return length;
    });
    sim::KeepWrites(false);
    sim::SetPace(sim::Pace::Flat);

    THiResTimer pump;
    SetUpPumpTimer(pump);
    StartRelay(pump, "Cable_Out", 3);

    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(SoakSeconds());
    long residentAfterWarmUp = -1, residentLargest = 0;
    int largestQueue = 0;
    std::int64_t largestLive = 0;
    while (Clock::now() < end) {
        largestQueue = std::max(largestQueue, WaveIn.Count.load());
        largestLive = std::max(largestLive, TCapturedBlock::Live());
        if (residentAfterWarmUp < 0 && Clock::now() - start > std::chrono::seconds(2))
            residentAfterWarmUp = ResidentKiB();
        residentLargest = std::max(residentLargest, ResidentKiB());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    StopRelay(pump);
    sim::WaitIdle(sim::Direction::Out);

    std::printf("%d s: %llu buffers recorded, %llu blocks played, largest queue %d, "
                "resident %ld KiB after warm-up, %ld KiB at most\n",
                SoakSeconds(), static_cast<unsigned long long>(recorded.load()),
                static_cast<unsigned long long>(sim::WriteCount()), largestQueue,
                residentAfterWarmUp, residentLargest);
    EXPECT_GT(sim::WriteCount(), 1000u);
    EXPECT_LE(largestQueue, MaxQueuedBlocks);
    // Queued blocks, plus one being judged and one being recorded.
    EXPECT_LE(largestLive, MaxQueuedBlocks + 2);
    EXPECT_EQ(TCapturedBlock::Live(), 0);
    EXPECT_EQ(sim::CallCount(sim::Direction::Out, sim::Call::Write),
              static_cast<int>(sim::WriteCount()))
        << "no write was refused";
    EXPECT_EQ(Markers(), std::vector<DWORD_PTR>(WaveBufferCount, SlotFree))
        << "a slot was lost without a refused write";
    if (!kSanitized && SoakSeconds() >= 10) {
        EXPECT_LT(residentLargest - residentAfterWarmUp, 4096) << "memory grew";
    }
}

} // namespace
