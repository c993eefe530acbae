// Wide text, the system's own: file names, and what the wave interface and
// the shell hand over. The program's settings text stays 8-bit text in the
// system code page; a path is kept wide from the system to the file calls,
// since the code page cannot spell every folder a user may have.
#pragma once

#include "WinApi.h"

#include <string>
#include <string_view>

using WideString = std::basic_string<WCHAR>;

// ASCII text as wide text, for the program's own fixed names and suffixes.
inline WideString WideAscii(std::string_view ascii) {
    return WideString(ascii.begin(), ascii.end());
}

// The text in UTF-8, the form the program's error messages carry, so that a
// message can name a path as it is; a lone surrogate becomes U+FFFD.
inline std::string Utf8Text(const WideString& text) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

// The wide text of 8-bit text in a code page; what the system cannot read
// (in UTF-8, a byte that starts no character) becomes U+FFFD.
inline WideString WideFromCodePage(UINT codePage, std::string_view text) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    WideString wide(static_cast<std::size_t>(n > 0 ? n : 0), WCHAR{0});
    if (n > 0)
        MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), n);
    return wide;
}

inline WideString WideFromUtf8(std::string_view utf8) {
    return WideFromCodePage(CP_UTF8, utf8);
}
