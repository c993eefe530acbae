// Test texts are written as Unicode and turned into the system code page, so
// the same cases run whatever code page the system has.
#pragma once

#include "WinApi.h"

#include <optional>
#include <string>

// Empty when the text has no exact form in the system code page.
inline std::optional<std::string> AcpText(const std::u16string& unicode) {
    if (unicode.empty())
        return std::string();
    const std::basic_string<WCHAR> wide(unicode.begin(), unicode.end());
    const int chars = static_cast<int>(wide.size());
    const int bytes =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), chars, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(bytes), '\0');
    BOOL usedDefault = FALSE;
    WideCharToMultiByte(CP_ACP, 0, wide.data(), chars, text.data(), bytes, nullptr, &usedDefault);
    // A best-fit mapping stands in silently for a missing character: only an
    // exact round trip proves the code page has the text.
    std::basic_string<WCHAR> back(wide.size() + 1, WCHAR());
    const int backChars = MultiByteToWideChar(CP_ACP, 0, text.data(), bytes, back.data(),
                                              static_cast<int>(back.size()));
    back.resize(backChars > 0 ? static_cast<std::size_t>(backChars) : 0);
    if (usedDefault || back != wide)
        return std::nullopt;
    return text;
}
