// Records from or plays to a wave device the way the program does (16-bit PCM,
// buffers of about 7.26 ms; five of them when playing), so the rig can show
// exactly which sample values reach a program through Wine and the sound
// server:
//   wave_probe record OUT.wav CHANNELS RATE SECONDS   (default recording device)
//   wave_probe play IN.wav [DEVICE]                   (16-bit PCM WAV; default device)
// Prints "ok" and exits 0 on success, or the failing call and its result code.
#include "WaveResultText.h"
#include "WinApi.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int BufferCount = 5;
// Recording queues many more (0.46 s): the recorder is judged by the values
// that arrive, and one held off the processor on a busy machine for longer
// than its queued buffers last loses sound.
constexpr int RecordBufferCount = 64;

struct WavHeader {
    char riff[4] = {'R', 'I', 'F', 'F'};
    std::uint32_t riffSize = 0;
    char wave[4] = {'W', 'A', 'V', 'E'};
    char fmt[4] = {'f', 'm', 't', ' '};
    std::uint32_t fmtSize = 16;
    std::uint16_t tag = 1;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint32_t bytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 16;
    char data[4] = {'d', 'a', 't', 'a'};
    std::uint32_t dataSize = 0;
};
static_assert(sizeof(WavHeader) == 44);

WAVEFORMATEX Format(WORD channels, DWORD rate) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(channels * 2);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    return format;
}

// The program's buffer length: 640/88200 of a second of 16-bit sound.
DWORD BufferBytes(WORD channels, DWORD rate) {
    return channels * 1280u * rate / 88200u;
}

int Fail(const char* call, MMRESULT result) {
    std::printf("%s failed: %s\n", call, WaveResultText(result).c_str());
    return 1;
}

// The driver sets the done flag from its own thread.
void WaitDone(const WAVEHDR& header) {
    while ((static_cast<const volatile DWORD&>(header.dwFlags) & WHDR_DONE) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int Record(const char* path, WORD channels, DWORD rate, double seconds) {
    WAVEFORMATEX format = Format(channels, rate);
    HWAVEIN device{};
    MMRESULT result = waveInOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
    if (result != MMSYSERR_NOERROR) {
        return Fail("waveInOpen", result);
    }
    const DWORD bytes = BufferBytes(channels, rate);
    std::vector<std::vector<char>> data(RecordBufferCount, std::vector<char>(bytes));
    std::vector<WAVEHDR> headers(RecordBufferCount);
    for (int i = 0; i < RecordBufferCount; ++i) {
        headers[i].lpData = data[i].data();
        headers[i].dwBufferLength = bytes;
        waveInPrepareHeader(device, &headers[i], sizeof(WAVEHDR));
        waveInAddBuffer(device, &headers[i], sizeof(WAVEHDR));
    }
    std::vector<char> recorded;
    const std::size_t wanted = static_cast<std::size_t>(seconds * rate) * format.nBlockAlign;
    waveInStart(device);
    for (int i = 0; recorded.size() < wanted; i = (i + 1) % RecordBufferCount) {
        WaitDone(headers[i]);
        recorded.insert(recorded.end(), data[i].data(),
                        data[i].data() + headers[i].dwBytesRecorded);
        headers[i].dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
        waveInAddBuffer(device, &headers[i], sizeof(WAVEHDR));
    }
    waveInReset(device);
    for (auto& header : headers) {
        waveInUnprepareHeader(device, &header, sizeof(WAVEHDR));
    }
    waveInClose(device);

    WavHeader header;
    header.channels = channels;
    header.rate = rate;
    header.blockAlign = format.nBlockAlign;
    header.bytesPerSec = format.nAvgBytesPerSec;
    header.dataSize = static_cast<std::uint32_t>(recorded.size());
    header.riffSize = header.dataSize + 36;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(recorded.data(), static_cast<std::streamsize>(recorded.size()));
    std::printf(out ? "ok\n" : "cannot write the file\n");
    return out ? 0 : 1;
}

UINT DeviceByName(const char* name) {
    for (UINT id = 0; id < waveOutGetNumDevs(); ++id) {
        WAVEOUTCAPSA caps{};
        if (waveOutGetDevCapsA(id, &caps, sizeof caps) == MMSYSERR_NOERROR &&
            std::strcmp(caps.szPname, name) == 0) {
            return id;
        }
    }
    return WAVE_MAPPER - 1; // no such device: the open reports it
}

int Play(const char* path, const char* deviceName) {
    std::ifstream in(path, std::ios::binary);
    WavHeader header;
    in.read(reinterpret_cast<char*>(&header), sizeof header);
    if (!in || header.tag != 1 || header.bits != 16 || std::memcmp(header.data, "data", 4) != 0) {
        std::printf("%s: not a plain 16-bit PCM WAV file\n", path);
        return 1;
    }
    std::vector<char> sound(header.dataSize);
    in.read(sound.data(), static_cast<std::streamsize>(sound.size()));
    sound.resize(static_cast<std::size_t>(in.gcount()));

    WAVEFORMATEX format = Format(header.channels, header.rate);
    const UINT id = deviceName != nullptr ? DeviceByName(deviceName) : WAVE_MAPPER;
    HWAVEOUT device{};
    MMRESULT result = waveOutOpen(&device, id, &format, 0, 0, CALLBACK_NULL);
    if (result != MMSYSERR_NOERROR) {
        return Fail("waveOutOpen", result);
    }
    const DWORD bytes = BufferBytes(header.channels, header.rate);
    std::vector<WAVEHDR> headers(BufferCount);
    std::size_t next = 0;
    for (int i = 0; next < sound.size(); i = (i + 1) % BufferCount) {
        WAVEHDR& slot = headers[i];
        if (slot.dwFlags & WHDR_PREPARED) {
            WaitDone(slot);
            waveOutUnprepareHeader(device, &slot, sizeof(WAVEHDR));
        }
        slot = WAVEHDR{};
        slot.lpData = sound.data() + next;
        slot.dwBufferLength = static_cast<DWORD>(std::min<std::size_t>(bytes, sound.size() - next));
        next += slot.dwBufferLength;
        waveOutPrepareHeader(device, &slot, sizeof(WAVEHDR));
        waveOutWrite(device, &slot, sizeof(WAVEHDR));
    }
    for (auto& slot : headers) {
        if (slot.dwFlags & WHDR_PREPARED) {
            WaitDone(slot);
            waveOutUnprepareHeader(device, &slot, sizeof(WAVEHDR));
        }
    }
    waveOutClose(device);
    std::printf("ok\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "record") == 0) {
        return Record(argv[2], static_cast<WORD>(std::atoi(argv[3])),
                      static_cast<DWORD>(std::atoi(argv[4])), std::atof(argv[5]));
    }
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "play") == 0) {
        return Play(argv[2], argc == 4 ? argv[3] : nullptr);
    }
    std::printf("usage: wave_probe record OUT.wav CHANNELS RATE SECONDS\n"
                "       wave_probe play IN.wav [DEVICE]\n");
    return 2;
}
