// The four PCM formats the program offers. The row number is what the settings
// file stores under "Format" and the position of the item in the format list.
#pragma once

#include "WinApi.h"

#include <array>

struct TAudioFormat {
    WORD Channels;
    DWORD SamplesPerSec;
    WORD BitsPerSample;
    const char* Text; // the format list's item text
};

inline constexpr std::array<TAudioFormat, 4> AudioFormats{{
    {1, 22050, 16, "1Chanel,22050Hz,16bits"},
    {2, 22050, 16, "2Chanel,22050Hz,16bits"},
    {1, 44100, 16, "1Chanel,44100Hz,16bits"},
    {2, 44100, 16, "2Chanel,44100Hz,16bits"},
}};
