// Text crosses between the program's 8-bit text (system code page) and the
// wave interface's wide text here. A character the code page cannot carry
// comes back as a default character, so such a device name is never found.
#pragma once

#include "mWavInOut.h"

#include <string>

WideString AnsiToWide(const std::string& text);
std::string WideToAnsi(const WideString& text);
