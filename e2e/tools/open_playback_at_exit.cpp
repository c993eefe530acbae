// open_playback_at_exit DEVICE MODE: the smallest program that shows why the
// program closes its playback device before it ends. It opens the playback
// device of that name as the relay does (16-bit stereo at 44100/s, a driver
// callback, five prepared buffers), keeps it playing for a moment, and then,
// by MODE:
//   leave   returns from main with the device still open and playing;
//   close   resets it, unprepares the buffers and closes it, then returns.
// Its exit status is what Wine's process teardown made of that end: with
// "leave" a segmentation fault (status 139) in some runs, as a thread Wine is
// ending faults in its system-call dispatcher while the process terminates;
// with "close", 0 every time (the case program_exit_statuses counts them).
#include "WaveResultText.h"
#include "WinApi.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int BufferCount = 5;
constexpr DWORD BufferBytes = 1280; // 7.26 ms of 16-bit stereo at 44100/s

WAVEHDR Headers[BufferCount];
char Buffers[BufferCount][BufferBytes];
std::atomic<bool> Free[BufferCount];
std::atomic<int> Done{0};

void CALLBACK Played(HDRVR, UINT message, DWORD_PTR, DWORD_PTR parameter1, DWORD_PTR) {
    if (message != WOM_DONE)
        return;
    Free[reinterpret_cast<WAVEHDR*>(parameter1)->dwUser] = true;
    ++Done;
}

UINT DeviceNamed(const std::string& name) {
    for (UINT id = 0; id < waveOutGetNumDevs(); ++id) {
        WAVEOUTCAPSA caps{};
        if (waveOutGetDevCapsA(id, &caps, sizeof caps) == MMSYSERR_NOERROR && name == caps.szPname)
            return id;
    }
    return WAVE_MAPPER;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[2], "leave") != 0 && std::strcmp(argv[2], "close") != 0)) {
        std::fprintf(stderr, "usage: open_playback_at_exit DEVICE leave|close\n");
        return 2;
    }
    const UINT id = DeviceNamed(argv[1]);
    if (id == WAVE_MAPPER) {
        std::fprintf(stderr, "no playback device named %s\n", argv[1]);
        return 3;
    }
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    HWAVEOUT device{};
    const LPDRVCALLBACK callback = &Played;
    const MMRESULT opened = waveOutOpen(&device, id, &format, reinterpret_cast<DWORD_PTR>(callback),
                                        0, CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR) {
        std::fprintf(stderr, "waveOutOpen failed: %s\n", WaveResultText(opened).c_str());
        return 4;
    }
    for (int i = 0; i < BufferCount; ++i) {
        Headers[i].lpData = Buffers[i];
        Headers[i].dwBufferLength = BufferBytes;
        Headers[i].dwUser = static_cast<DWORD_PTR>(i);
        waveOutPrepareHeader(device, &Headers[i], sizeof(WAVEHDR));
        Free[i] = true;
    }
    // Play until the driver has called back a few times, so its threads are
    // all running, and leave the last buffers at the device.
    for (int round = 0; Done < 3 * BufferCount && round < 2000; ++round) {
        for (int i = 0; i < BufferCount; ++i) {
            if (Free[i].exchange(false))
                waveOutWrite(device, &Headers[i], sizeof(WAVEHDR));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (Done < 3 * BufferCount) {
        std::fprintf(stderr, "the device played nothing\n");
        return 5;
    }
    if (std::strcmp(argv[2], "close") == 0) {
        waveOutReset(device);
        for (WAVEHDR& header : Headers)
            waveOutUnprepareHeader(device, &header, sizeof(WAVEHDR));
        waveOutClose(device);
    }
    return 0;
}
