// A fresh simulated sound system and a relay in its start-up state for each
// test: a recording device "Microphone" and playback devices "Speakers" and
// "Cable_Out".
#pragma once

#include "SimSound.h"
#include "mWavInOut.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

inline WideString Wide(const char16_t* text) {
    return WideString(text, text + std::char_traits<char16_t>::length(text));
}

// Waits for a condition with a generous bound, so a broken build fails
// instead of hanging; it does not time anything.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::seconds bound = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class RelayTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override {
        ResetAll();
        EXPECT_EQ(TCapturedBlock::Live(), 0) << "a block was never freed";
    }

    static void ResetAll() {
        sim::Reset();
        ClearBlocks();
        WaveOutState = stClosed;
        WaveIn.State = stClosed;
        CaptureStopping = false;
        for (WAVEHDR& slot : WaveOutHeaders)
            slot = WAVEHDR{};
        // What an earlier test's device left in them (sim::Reset closes it
        // without a word to the program).
        for (WAVEHDR& header : WaveInHeaders)
            header = WAVEHDR{};
    }

    static void AddStandardDevices() {
        sim::AddDevice(sim::Direction::In, u"Microphone");
        sim::AddDevice(sim::Direction::Out, u"Speakers");
        sim::AddDevice(sim::Direction::Out, u"Cable_Out");
    }

    static std::vector<std::int16_t> Samples(std::size_t count, std::int16_t value) {
        return std::vector<std::int16_t>(count, value);
    }

    static void Push(const std::vector<std::int16_t>& samples) {
        PushBlock(samples.data(), static_cast<std::int32_t>(samples.size() * 2));
    }

    static std::vector<DWORD_PTR> Markers() {
        std::vector<DWORD_PTR> markers;
        for (const WAVEHDR& slot : WaveOutHeaders)
            markers.push_back(slot.dwUser);
        return markers;
    }
};
