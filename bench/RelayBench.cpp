// The relay's hot path: the peak scan and the slot copy at the buffer sizes
// of the four formats, beside memcpy and plain loops, and one recorded
// block's whole way from the capture callback to a playback slot.
#include "BlockCopy.h"
#include "Pump.h"
#include "mWavInOut.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<std::int16_t> Noise(std::size_t bytes) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> any(-32768, 32767);
    std::vector<std::int16_t> samples(bytes / 2);
    for (auto& s : samples)
        s = static_cast<std::int16_t>(any(random));
    return samples;
}

void PeakSse2(benchmark::State& state) {
    const auto samples = Noise(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(MaxSample(samples.data(), static_cast<int>(samples.size())));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The scan as a plain loop, at whatever the compiler makes of it.
void PeakLoop(benchmark::State& state) {
    const auto samples = Noise(state.range(0));
    for (auto _ : state) {
        const std::int16_t* p = samples.data();
        benchmark::DoNotOptimize(p);
        int peak = 0;
        for (std::size_t i = 0; i < samples.size(); ++i)
            peak = std::max<int>(peak, p[i]);
        benchmark::DoNotOptimize(peak);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void CopyBlockCopy(benchmark::State& state) {
    const auto source = Noise(state.range(0));
    std::vector<unsigned char> slot(1280);
    for (auto _ : state) {
        BlockCopy(slot.data(), source.data(), static_cast<std::int32_t>(state.range(0)));
        ClearMmxState();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void CopyMemcpy(benchmark::State& state) {
    const auto source = Noise(state.range(0));
    std::vector<unsigned char> slot(1280);
    for (auto _ : state) {
        std::memcpy(slot.data(), source.data(), state.range(0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void CopyByteLoop(benchmark::State& state) {
    const auto source = Noise(state.range(0));
    std::vector<unsigned char> slot(1280);
    for (auto _ : state) {
        const auto* s = reinterpret_cast<const volatile unsigned char*>(source.data());
        for (std::int64_t i = 0; i < state.range(0); ++i)
            slot[i] = s[i];
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// What the capture callback and the pump do for one block: copy it into the
// queue, take it out, judge it and copy it into a slot.
void WholePath(benchmark::State& state) {
    auto samples = Noise(state.range(0));
    samples[3] = 20000;
    std::vector<unsigned char> slot(1280);
    const auto size = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        PushBlock(samples.data(), size);
        auto block = PopBlock();
        const auto count = static_cast<std::int32_t>(block->Size() / 2);
        if (MaxSample(reinterpret_cast<const std::int16_t*>(block->Data()), count) >= GateThreshold) {
            BlockCopy(slot.data(), block->Data(), static_cast<std::int32_t>(block->Size()));
            ClearMmxState();
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void WholePathMemcpy(benchmark::State& state) {
    const auto samples = Noise(state.range(0));
    std::vector<unsigned char> slot(1280);
    for (auto _ : state) {
        std::memcpy(slot.data(), samples.data(), state.range(0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(PeakSse2)->Arg(320)->Arg(640)->Arg(1280);
BENCHMARK(PeakLoop)->Arg(320)->Arg(640)->Arg(1280);
BENCHMARK(CopyBlockCopy)->Arg(320)->Arg(640)->Arg(1280);
BENCHMARK(CopyMemcpy)->Arg(320)->Arg(640)->Arg(1280);
BENCHMARK(CopyByteLoop)->Arg(320)->Arg(640)->Arg(1280);
BENCHMARK(WholePath)->Arg(320)->Arg(640)->Arg(1280);
BENCHMARK(WholePathMemcpy)->Arg(320)->Arg(640)->Arg(1280);

BENCHMARK_MAIN();
