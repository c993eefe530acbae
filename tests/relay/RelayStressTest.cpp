// The driver delivers recorded buffers as fast as it can while a consumer
// thread pumps; playback completes at once. Run under ThreadSanitizer this
// also proves the shared words are accessed without data races.
#include "Pump.h"
#include "RelayFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr int kDigit = 900; // sequence digits stay below the gate

void PutSequence(std::uint8_t* buffer, std::uint32_t n) {
    const std::int16_t digits[3] = {static_cast<std::int16_t>(n / kDigit / kDigit),
                                    static_cast<std::int16_t>(n / kDigit % kDigit),
                                    static_cast<std::int16_t>(n % kDigit)};
    std::memcpy(buffer, digits, sizeof digits);
}

std::uint32_t GetSequence(const std::uint8_t* buffer) {
    std::int16_t digits[3];
    std::memcpy(digits, buffer, sizeof digits);
    return (static_cast<std::uint32_t>(digits[0]) * kDigit + digits[1]) * kDigit + digits[2];
}

bool Loud(std::uint32_t n) {
    return n % 3 != 0;
}

class RelayStressTest : public RelayTest {};

TEST_F(RelayStressTest, FlatOutCaptureAgainstAPumpingConsumer) {
    AddStandardDevices();
    std::atomic<std::uint32_t> recorded{0};
    std::atomic<int> largestQueue{0};
    sim::SetCaptureSource([&](std::uint8_t* buffer, DWORD length) {
        std::memset(buffer, 0, length);
        const std::uint32_t n = recorded.fetch_add(1);
        PutSequence(buffer, n);
        if (Loud(n)) {
            const std::int16_t loud = 20000;
            std::memcpy(buffer + 200, &loud, 2);
        }
        largestQueue = std::max(largestQueue.load(), WaveIn.Count.load());
        return length;
    });

    std::atomic<std::uint64_t> played{0};
    std::atomic<bool> inOrder{true}, onlyLoud{true}, fullLength{true};
    std::uint32_t last = 0; // touched only by the pump thread, inside its write
    sim::KeepWrites(false);
    sim::SetWriteObserver([&](const sim::Written& w) {
        const std::uint32_t n = GetSequence(w.bytes.data());
        if (played.fetch_add(1) > 0 && n <= last)
            inOrder = false;
        if (!Loud(n))
            onlyLoud = false;
        if (w.bufferLength != 640)
            fullLength = false;
        last = n;
    });

    ASSERT_TRUE(OpenWaveOut(Wide(u"Cable_Out"), 2, 22050, 16));
    ASSERT_TRUE(OpenWaveIn(WideString(), 2, 22050, 16));
    sim::SetPace(sim::Pace::Flat);

    std::atomic<bool> pumping{true};
    std::thread consumer([&] {
        while (pumping) {
            RunPump();
            largestQueue = std::max(largestQueue.load(), WaveIn.Count.load());
            std::this_thread::yield();
        }
    });
    StartWaveIn();
    // Three seconds flat out, and at least some thousands of buffers however
    // long a busy machine takes for them (the bound only keeps a broken build
    // from hanging).
    const auto stressed = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    const bool enough = Eventually(
        [&] {
            return std::chrono::steady_clock::now() >= stressed && recorded.load() >= 3000 &&
                   played.load() >= 300;
        },
        std::chrono::seconds(120));
    pumping = false;
    consumer.join();
    StopWaveIn();
    CloseWaveIn();
    // The device plays what it was handed at once, but its driver may not
    // have run since the last write: only an empty queue and then an idle
    // driver mean every slot's completion has come back.
    EXPECT_TRUE(Eventually([] { return sim::QueuedBuffers(sim::Direction::Out) == 0; }));
    sim::WaitIdle(sim::Direction::Out);

    std::printf("recorded %u, played %llu, largest queue %d\n", recorded.load(),
                static_cast<unsigned long long>(played.load()), largestQueue.load());
    EXPECT_TRUE(enough) << "the relay stalled";
    EXPECT_LE(largestQueue.load(), MaxQueuedBlocks);
    EXPECT_TRUE(inOrder) << "playback is not a subsequence of the recording";
    EXPECT_TRUE(onlyLoud) << "a quiet block passed the gate";
    EXPECT_TRUE(fullLength);
    EXPECT_EQ(TCapturedBlock::Live(), 0) << "every pushed block is freed";
    EXPECT_EQ(Markers(), std::vector<DWORD_PTR>(WaveBufferCount, SlotFree)) << "a slot was lost";
}

} // namespace
