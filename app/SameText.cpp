#include "SameText.h"

#include "WinApi.h"

#include <optional>
#include <string>

namespace {

using WideText = std::basic_string<WCHAR>;

// Upper case keeps the length of wide text (no letter becomes two), so the
// mapped texts compare code unit by code unit. Empty when the bytes are not
// valid text in the code page: such a name then matches only itself.
std::optional<WideText> UpperCaseWide(std::string_view text) {
    if (text.empty())
        return WideText();
    const int bytes = static_cast<int>(text.size());
    const int chars =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), bytes, nullptr, 0);
    if (chars <= 0)
        return std::nullopt;
    WideText wide(static_cast<std::size_t>(chars), WCHAR());
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), bytes, wide.data(), chars) !=
        chars)
        return std::nullopt;
    WideText upper(wide.size(), WCHAR());
    if (LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, wide.data(), chars, upper.data(),
                     chars) != chars)
        return std::nullopt;
    return upper;
}

} // namespace

bool SameText(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    const std::optional<WideText> upperA = UpperCaseWide(a);
    if (!upperA)
        return false;
    const std::optional<WideText> upperB = UpperCaseWide(b);
    return upperB && *upperA == *upperB;
}
