// The relay's trace hook reports each step, on the relay's own path, with the
// value the benchmark reads from it (bench/program/relay_trace.cpp).
#include "Pump.h"
#include "RelayFixture.h"
#include "RelayTrace.h"

#include <mutex>
#include <ostream>
#include <utility>

// Named in failure messages.
void PrintTo(TRelayStep step, std::ostream* out) {
    constexpr const char* names[] = {"QueueFull", "Captured", "PumpRun", "Judged",
                                     "Written",   "NoSlot",   "SlotDone"};
    *out << names[static_cast<int>(step)];
}

namespace {

using Step = std::pair<TRelayStep, std::int64_t>;

std::mutex SeenLock;
std::vector<Step> Seen;

void Record(TRelayStep step, std::int64_t value) {
    std::lock_guard held(SeenLock);
    Seen.emplace_back(step, value);
}

class RelayTraceTest : public RelayTest {
protected:
    void SetUp() override {
        RelayTest::SetUp();
        Taken();
        RelayObserver = &Record;
    }
    void TearDown() override {
        RelayObserver = nullptr;
        RelayTest::TearDown();
    }

    // The steps seen since the last call.
    static std::vector<Step> Taken() {
        std::lock_guard held(SeenLock);
        return std::exchange(Seen, {});
    }

    static void FeedPeaks(std::initializer_list<std::int16_t> peaks) {
        for (std::int16_t peak : peaks) {
            auto samples = Samples(160, -50);
            samples[17] = peak;
            sim::Feed(samples.data(), samples.size() * 2);
        }
    }
};

TEST_F(RelayTraceTest, EveryStepOfTheRelayIsReportedWithItsValue) {
    using enum TRelayStep;
    AddStandardDevices();
    ASSERT_TRUE(OpenWaveOut(Wide(u"Cable_Out"), 1, 22050, 16));
    ASSERT_TRUE(OpenWaveIn(WideString(), 1, 22050, 16));
    StartWaveIn();

    FeedPeaks({2000, 983});
    ASSERT_EQ(sim::CompleteCapture(2), 2);
    EXPECT_EQ(Taken(), (std::vector<Step>{{Captured, 320}, {Captured, 320}}));

    RunPump();
    EXPECT_EQ(Taken(),
              (std::vector<Step>{{PumpRun, 0}, {Judged, 2000}, {Written, 0}, {Judged, 983}}));

    ASSERT_EQ(sim::CompletePlayback(1), 1);
    EXPECT_EQ(Taken(), (std::vector<Step>{{SlotDone, 0}}));

    // Six loud blocks for five slots: the sixth finds none free.
    for (int i = 0; i < 6; ++i)
        Push(Samples(160, 5000));
    Taken();
    RunPump();
    std::vector<Step> want{{PumpRun, 0}};
    for (int slot = 0; slot < 5; ++slot)
        want.insert(want.end(), {{Judged, 5000}, {Written, slot}});
    want.insert(want.end(), {{Judged, 5000}, {NoSlot, 0}});
    EXPECT_EQ(Taken(), want);

    // A recorded buffer that finds the queue full.
    for (int i = 0; i < MaxQueuedBlocks; ++i)
        Push(Samples(10, 0));
    Taken();
    FeedPeaks({3000});
    ASSERT_EQ(sim::CompleteCapture(1), 1);
    EXPECT_EQ(Taken(), (std::vector<Step>{{QueueFull, 0}, {Captured, 320}}));
}

TEST_F(RelayTraceTest, WithoutAnObserverTheRelayRunsAlike) {
    AddStandardDevices();
    ASSERT_TRUE(OpenWaveOut(Wide(u"Cable_Out"), 1, 22050, 16));
    RelayObserver = nullptr;
    Push(Samples(160, 2000));
    RunPump();
    EXPECT_EQ(sim::Writes().size(), 1u);
    EXPECT_TRUE(Taken().empty());
}

} // namespace
