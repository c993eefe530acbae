// Prints the wave devices the program would see, one per line:
//   out <count>
//   out <number> <product name>
//   in <count>
//   in <number> <product name>
// The end-to-end rig runs it to prove that Wine lists the private sound
// server's devices under the names the tests choose. Names are printed as
// UTF-8 so a test can compare them byte for byte.
#include "WaveResultText.h"
#include "WinApi.h"

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const WCHAR* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size) - 1);
    return out;
}

// A device whose capabilities cannot be read is listed with the result code's
// name in place of its name, so a gap in the numbering is visible.
void ListOut() {
    const UINT count = waveOutGetNumDevs();
    std::printf("out %u\n", count);
    for (UINT id = 0; id < count; ++id) {
        WAVEOUTCAPSW caps{};
        const MMRESULT result = waveOutGetDevCapsW(id, &caps, sizeof caps);
        if (result == MMSYSERR_NOERROR) {
            std::printf("out %u %s\n", id, Utf8(caps.szPname).c_str());
        } else {
            std::printf("out %u <%s>\n", id, WaveResultText(result).c_str());
        }
    }
}

void ListIn() {
    const UINT count = waveInGetNumDevs();
    std::printf("in %u\n", count);
    for (UINT id = 0; id < count; ++id) {
        WAVEINCAPSW caps{};
        const MMRESULT result = waveInGetDevCapsW(id, &caps, sizeof caps);
        if (result == MMSYSERR_NOERROR) {
            std::printf("in %u %s\n", id, Utf8(caps.szPname).c_str());
        } else {
            std::printf("in %u <%s>\n", id, WaveResultText(result).c_str());
        }
    }
}

} // namespace

int main() {
    ListOut();
    ListIn();
    return 0;
}
