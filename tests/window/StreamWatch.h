// Which devices the sound server plays this program's streams on, as the
// watcher beside the test (watch_relay_stream) reads them there. The
// server is the one witness that cannot be misled: Wine's waveOutGetID
// answers another device once the prefix has played sound. The watcher
// answers once per program.
#pragma once

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

// The devices of the program's playback streams, sorted and separated by
// spaces, or a text in parentheses saying why there is no answer.
inline std::string StreamDevices() {
    const char* watch = std::getenv("OSTRELLE_STREAM_WATCH");
    if (watch == nullptr)
        return "(no watcher: run under watch_relay_stream)";
    const std::string folder = watch;
    std::ofstream(folder + "\\relaying").put('\n');
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        std::ifstream answer(folder + "\\device");
        if (answer) {
            std::string devices;
            std::getline(answer, devices);
            return devices;
        }
        if (std::chrono::steady_clock::now() > until)
            return "(the watcher did not answer within 60 s)";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
