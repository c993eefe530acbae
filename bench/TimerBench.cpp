// The pump timer's rhythm: how often OnTimer runs at the program's 5 ms
// period, and how far the spacing of the runs strays from it. Each iteration
// runs the timer for one second; the counters cover all iterations.
#include "HiResTim.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRunTime = std::chrono::seconds(1);

double Milliseconds(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

void PumpTimerPeriod(benchmark::State& state) {
    const auto period = static_cast<UINT>(state.range(0));
    std::mutex lock;
    std::vector<Clock::time_point> runs;
    runs.reserve(4096);

    THiResTimer timer;
    timer.SetInterval(period);
    timer.SetResolution(period);
    timer.SetOnTimer([&](void*) {
        std::lock_guard guard(lock);
        runs.push_back(Clock::now());
    });

    std::vector<double> spacing;
    std::size_t calls = 0;
    double seconds = 0;
    for (auto _ : state) {
        {
            std::lock_guard guard(lock);
            runs.clear();
        }
        auto start = Clock::now();
        timer.SetEnabled(true);
        std::this_thread::sleep_for(kRunTime);
        timer.SetEnabled(false);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(Milliseconds(Clock::now() - start) / 1000);

        std::lock_guard guard(lock);
        calls += runs.size();
        for (std::size_t i = 1; i < runs.size(); ++i) {
            spacing.push_back(Milliseconds(runs[i] - runs[i - 1]));
        }
    }

    if (spacing.empty()) {
        state.SkipWithError("the timer did not run twice");
        return;
    }
    double mean = 0;
    for (double gap : spacing) {
        mean += gap;
    }
    mean /= static_cast<double>(spacing.size());
    double squares = 0;
    double worst = 0;
    for (double gap : spacing) {
        squares += (gap - mean) * (gap - mean);
        worst = std::max(worst, std::abs(gap - static_cast<double>(period)));
    }
    std::sort(spacing.begin(), spacing.end());
    state.counters["calls_per_s"] = static_cast<double>(calls) / seconds;
    state.counters["mean_ms"] = mean;
    state.counters["jitter_sd_ms"] = std::sqrt(squares / static_cast<double>(spacing.size()));
    state.counters["p01_ms"] = spacing[spacing.size() / 100];
    state.counters["p99_ms"] = spacing[spacing.size() * 99 / 100];
    state.counters["worst_off_ms"] = worst;
}

BENCHMARK(PumpTimerPeriod)->Arg(5)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
