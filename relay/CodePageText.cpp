#include "CodePageText.h"

WideString AnsiToWide(const std::string& text) {
    return WideFromCodePage(CP_ACP, text);
}

std::string WideToAnsi(const WideString& text, bool* carried) {
    if (carried != nullptr)
        *carried = true;
    // Empty text counts as carried; Windows fails a zero source length, which would otherwise be
    // reported as a loss.
    if (text.empty())
        return {};
    // UTF-8 has every character and so no default character to report; it
    // refuses the best-fit flag and fails instead on a broken surrogate pair.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* const reportDefault = utf8 ? nullptr : &usedDefault;
    const int size = static_cast<int>(text.size());
    const int n =
        WideCharToMultiByte(CP_ACP, flags, text.data(), size, nullptr, 0, nullptr, reportDefault);
    std::string ansi(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, flags, text.data(), size, ansi.data(), n, nullptr,
                            reportDefault);
    // Under UTF-8 usedDefault stays FALSE, so n alone decides: a lone surrogate gives 0 and so
    // false.
    if (carried != nullptr)
        *carried = n > 0 && usedDefault == FALSE;
    return ansi;
}

std::string DeviceListName(const WideString& productName) {
    bool carried = false;
    const std::string name = WideToAnsi(productName, &carried);
    if (carried)
        return name;
    // On code page 1252, "Cafė" is listed as "Caf? (name outside the system code page)".
    return name.empty() ? std::string(UncarriedNameNote) : name + " " + UncarriedNameNote;
}
