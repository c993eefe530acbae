// Host code page: ISO 8859-1. Each byte is the code unit of the same value,
// and a code unit above 255 has no byte, as a character outside the system
// code page has none on Windows. Only the shapes of call the program makes are
// served: explicit lengths or -1 for NUL-terminated input, and a size query
// with a zero-length output.
#include "HostWinApi.h"

#include <cstring>

namespace {

template <typename Char> int LengthOf(const Char* text, int count) {
    if (count >= 0)
        return count;
    int n = 0;
    while (text[n] != 0)
        ++n;
    return n + 1; // the terminating NUL is converted too
}

} // namespace

int MultiByteToWideChar(UINT, DWORD, LPCSTR text, int textBytes, LPWSTR wide, int wideChars) {
    if (text == nullptr)
        return 0;
    const int n = LengthOf(text, textBytes);
    if (wideChars == 0)
        return n;
    if (wideChars < n || wide == nullptr)
        return 0;
    for (int i = 0; i < n; ++i)
        wide[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    return n;
}

int WideCharToMultiByte(UINT, DWORD, LPCWSTR wide, int wideChars, LPSTR text, int textBytes,
                        LPCSTR defaultChar, BOOL* usedDefaultChar) {
    if (wide == nullptr)
        return 0;
    const int n = LengthOf(wide, wideChars);
    bool usedDefault = false;
    for (int i = 0; i < n; ++i) {
        if (wide[i] > 0xFF) {
            usedDefault = true;
            if (text != nullptr && i < textBytes)
                text[i] = defaultChar != nullptr ? *defaultChar : '?';
        } else if (text != nullptr && i < textBytes) {
            text[i] = static_cast<char>(wide[i]);
        }
    }
    if (usedDefaultChar != nullptr)
        *usedDefaultChar = usedDefault ? TRUE : FALSE;
    if (textBytes == 0)
        return n;
    return textBytes < n ? 0 : n;
}

namespace {

WCHAR UpperCaseLatin1(WCHAR c) {
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<WCHAR>(c - 0x20);
    if (c == 0xFF) // ÿ: its capital lies outside Latin-1
        return 0x0178;
    return c;
}

} // namespace

int LCMapStringW(LCID, DWORD flags, LPCWSTR source, int sourceChars, LPWSTR destination,
                 int destinationChars) {
    if (source == nullptr || flags != LCMAP_UPPERCASE)
        return 0;
    const int n = LengthOf(source, sourceChars);
    if (destinationChars == 0)
        return n;
    if (destinationChars < n || destination == nullptr)
        return 0;
    for (int i = 0; i < n; ++i)
        destination[i] = UpperCaseLatin1(source[i]);
    return n;
}
