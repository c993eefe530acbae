// Format description, buffer length and device lookup, shared by both
// directions.
#include "mWavInOut.h"

#include <algorithm>
#include <cstddef>

#ifdef _WIN32
// The format description the drivers read: 18 packed bytes on 32 and 64 bits.
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(offsetof(WAVEFORMATEX, wFormatTag) == 0);
static_assert(offsetof(WAVEFORMATEX, nChannels) == 2);
static_assert(offsetof(WAVEFORMATEX, nSamplesPerSec) == 4);
static_assert(offsetof(WAVEFORMATEX, nAvgBytesPerSec) == 8);
static_assert(offsetof(WAVEFORMATEX, nBlockAlign) == 12);
static_assert(offsetof(WAVEFORMATEX, wBitsPerSample) == 14);
static_assert(offsetof(WAVEFORMATEX, cbSize) == 16);
#endif

void FillWaveFormat(WAVEFORMATEX& format, WORD channels, DWORD rate, WORD bits) {
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    format.nBlockAlign = static_cast<WORD>(static_cast<WORD>(channels * bits) >> 3);
    format.nAvgBytesPerSec = (static_cast<DWORD>(channels) * rate * bits) >> 3;
    format.cbSize = 0;
}

namespace {

// The wave interface cuts a longer name to fit its field, code unit by code
// unit: a name that fills the field may end in the first half of a
// surrogate pair, which is no character in any code page. The name is taken
// without it, as whole characters, in the list and in the lookup alike.
template <typename Caps> WideString ProductName(const Caps& caps) {
    const WCHAR* name = caps.szPname;
    WideString product(name, std::find(name, name + MAXPNAMELEN, WCHAR{0}));
    const bool fillsTheField = product.size() >= MAXPNAMELEN - 1;
    if (fillsTheField && product.back() >= 0xD800 && product.back() <= 0xDBFF)
        product.pop_back();
    return product;
}

} // namespace

bool NameOf(TWaveDirection direction, UINT id, WideString& name) {
    if (direction == TWaveDirection::In) {
        WAVEINCAPSW caps{};
        if (waveInGetDevCapsW(id, &caps, sizeof caps) != MMSYSERR_NOERROR)
            return false;
        name = ProductName(caps);
    } else {
        WAVEOUTCAPSW caps{};
        if (waveOutGetDevCapsW(id, &caps, sizeof caps) != MMSYSERR_NOERROR)
            return false;
        name = ProductName(caps);
    }
    return true;
}

namespace {

MMRESULT OpenId(TWaveDirection direction, UINT id, const WAVEFORMATEX& format) {
    // The procedures are held in the interface's own callback type before
    // they become an integer argument: this is the check that both have
    // exactly that type, calling convention included, since one of another
    // shape does not convert.
    const LPWAVECALLBACK callback =
        direction == TWaveDirection::In ? &WaveInCallback : &WaveOutCallback;
    const auto address = reinterpret_cast<DWORD_PTR>(callback);
    if (direction == TWaveDirection::In)
        return waveInOpen(&WaveInHandle, id, &format, address, 0, CALLBACK_FUNCTION);
    return waveOutOpen(&WaveOutHandle, id, &format, address, 0, CALLBACK_FUNCTION);
}

} // namespace

MMRESULT FindDeviceId(const WideString& name, TWaveDirection direction, WORD channels, DWORD rate,
                      WORD bits) {
    const bool in = direction == TWaveDirection::In;
    const int count = static_cast<int>(in ? waveInGetNumDevs() : waveOutGetNumDevs());
    if (count <= 0)
        return MMSYSERR_BADDEVICEID;

    WAVEFORMATEX format;
    FillWaveFormat(format, channels, rate, bits);
    if (name.empty())
        return OpenId(direction, WAVE_MAPPER, format);

    // The first device of that exact name is the one: a later namesake is not
    // tried even when opening the first fails.
    for (UINT id = 0; id < static_cast<UINT>(count); ++id) {
        WideString product;
        if (!NameOf(direction, id, product))
            continue;
        if (product == name)
            return OpenId(direction, id, format);
    }
    return MMSYSERR_BADDEVICEID;
}
