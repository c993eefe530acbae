// The host's system code page: ISO 8859-1 (28591), or, when a test asks,
// UTF-8 or the Japanese double-byte code page 932. The conversions answer as
// Windows does for the shapes of call the program and its tests make
// (explicit lengths or -1 for NUL-terminated input, and a size query with a
// zero-length output). Arguments and flags that Windows rejects fail with its
// reason; flags that Windows accepts but this stand-in does not model stop the
// test instead of being ignored, so no test passes on a conversion that
// Windows would do differently. CP_UTF8 is served whatever the system's code
// page, as on Windows.
//
// Code page 932 is Microsoft's table, as the C library's "CP932" converter
// has it, taken only where it maps both ways: a character that the converter
// turns into bytes that do not come back as that same character (the yen
// sign, which it writes as the backslash's byte) has no exact form, which is
// where Windows would best-fit. A character is one byte (ASCII, 0x00 to 0x7F,
// and the half-width katakana, 0xA1 to 0xDF) or a lead byte (0x81 to 0x9F,
// 0xE0 to 0xFC) and a trail byte (0x40 to 0x7E, 0x80 to 0xFC). What Windows
// does with bytes that are no character, unless asked to fail on them, with
// 932's best fit, and with surrogates in 932 is not modelled.
#include "HostText.h"

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <iconv.h>
#include <locale.h>
#include <optional>
#include <string>

namespace {

constexpr UINT Latin1 = 28591;
constexpr UINT ShiftJis = 932;
std::atomic<UINT> systemCodePage{Latin1};
thread_local DWORD lastError = 0;

[[noreturn]] void NotModelled(const char* what) {
    std::fprintf(stderr, "host code page stand-in: %s is not modelled\n", what);
    std::abort();
}

int Fail(DWORD error) {
    lastError = error;
    return 0;
}

// CP_ACP, the system code page's own number and UTF-8 are served, nothing
// else.
UINT Resolve(UINT codePage) {
    const UINT system = systemCodePage.load();
    if (codePage == CP_UTF8)
        return CP_UTF8;
    if (codePage != CP_ACP && codePage != system)
        NotModelled("a code page other than the system's");
    return system;
}

template <typename Char> int LengthOf(const Char* text, int count) {
    if (count >= 0)
        return count;
    int n = 0;
    while (text[n] != 0)
        ++n;
    return n + 1; // the terminating NUL is converted too
}

// Windows' best fit for the letters of Latin Extended-A (U+0100 to U+017F),
// which ISO 8859-1 lacks: the letter without its mark; '-' where there is none
// (ligatures, kra, eng, n preceded by apostrophe).
constexpr char LatinExtendedABestFit[] = "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi--JjKk-"
                                         "LlLlLlLlLlNnNnNn---OoOoOo--RrRrRrSsSsSsSsTtTtTtUuUuUuUuUu"
                                         "UuWwYyYZzZzZzs";
static_assert(sizeof LatinExtendedABestFit == 0x80 + 1);

char BestFit(WCHAR c) {
    if (c < 0x100 || c > 0x17F)
        return 0;
    const char fit = LatinExtendedABestFit[c - 0x100];
    return fit == '-' ? 0 : fit;
}

bool IsHighSurrogate(WCHAR c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(WCHAR c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A lone surrogate has no UTF-8 form: strict conversion fails, the other
// writes U+FFFD in its place.
bool EncodeUtf8(const WCHAR* wide, int n, bool strict, std::string& out) {
    for (int i = 0; i < n; ++i) {
        const WCHAR c = wide[i];
        if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(wide[i + 1])) {
            AppendUtf8(out, 0x10000 + ((char32_t{c} - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            if (strict)
                return false;
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, c);
        }
    }
    return true;
}

// Malformed input (a stray continuation byte, a truncated, overlong or
// surrogate sequence, or one beyond U+10FFFF): strict conversion fails, the
// other writes U+FFFD for each byte that starts no valid sequence.
bool DecodeUtf8(const unsigned char* text, int n, bool strict, std::u16string& out) {
    for (int i = 0; i < n;) {
        const unsigned char lead = text[i];
        int length = lead < 0x80                    ? 1
                     : lead >= 0xC2 && lead <= 0xDF ? 2
                     : lead >= 0xE0 && lead <= 0xEF ? 3
                     : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                    : 0;
        char32_t c = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
        bool valid = length > 0 && i + length <= n;
        for (int k = 1; valid && k < length; ++k) {
            valid = (text[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (text[i + k] & 0x3F);
        }
        valid = valid && !(length == 3 && c < 0x800) && !(length == 4 && c < 0x10000) &&
                !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
        if (!valid) {
            if (strict)
                return false;
            out += u'\uFFFD';
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return true;
}

// One character through the C library's converter, or nothing when it has
// no form on the other side.
std::optional<std::string> Convert(const char* to, const char* from, const std::string& in) {
    const iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        NotModelled("code page 932 without the C library's CP932 converter");
    std::string input = in;
    char out[16];
    char* inPointer = input.data();
    std::size_t inLeft = input.size();
    char* outPointer = out;
    std::size_t outLeft = sizeof out;
    const std::size_t done = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(converter);
    if (done == static_cast<std::size_t>(-1) || inLeft != 0)
        return std::nullopt;
    return std::string(out, sizeof out - outLeft);
}

std::string Utf16Bytes(char16_t c) {
    return std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
}

// The code unit that 932's bytes stand for, if they stand for one.
std::optional<char16_t> Decode932(const std::string& bytes) {
    const std::optional<std::string> utf16 = Convert("UTF-16LE", "CP932", bytes);
    if (!utf16 || utf16->size() != 2)
        return std::nullopt;
    return static_cast<char16_t>(static_cast<unsigned char>((*utf16)[0]) |
                                 static_cast<unsigned char>((*utf16)[1]) << 8);
}

// 932's bytes for a character, only where they come back as that character.
std::optional<std::string> Encode932(char16_t c) {
    if (c < 0x80)
        return std::string(1, static_cast<char>(c));
    const std::optional<std::string> bytes = Convert("CP932", "UTF-16LE", Utf16Bytes(c));
    if (!bytes || Decode932(*bytes) != c)
        return std::nullopt;
    return bytes;
}

bool IsLeadByte932(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool IsTrailByte932(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// False at the first bytes that are no character of 932.
bool Decode932Text(const unsigned char* text, int n, std::u16string& out) {
    for (int i = 0; i < n;) {
        const unsigned char b = text[i];
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        }
        const int length = IsLeadByte932(b) ? 2 : 1;
        if (length == 2 && (i + 1 >= n || !IsTrailByte932(text[i + 1])))
            return false;
        const std::optional<char16_t> c =
            Decode932(std::string(reinterpret_cast<const char*>(text + i), length));
        if (!c)
            return false;
        out += *c;
        i += length;
    }
    return true;
}

// Hands out a converted text: its length for a size query, else the text
// when it fits (Windows writes what fits and fails when it does not).
template <typename Char, typename Text> int Deliver(const Text& converted, Char* out, int outSize) {
    const int size = static_cast<int>(converted.size());
    if (outSize == 0)
        return size;
    for (int i = 0; i < size && i < outSize; ++i)
        out[i] = static_cast<Char>(converted[static_cast<std::size_t>(i)]);
    return outSize < size ? Fail(ERROR_INSUFFICIENT_BUFFER) : size;
}

} // namespace

void HostUseCodePage(UINT codePage) {
    if (codePage != Latin1 && codePage != CP_UTF8 && codePage != ShiftJis)
        NotModelled("that system code page");
    systemCodePage.store(codePage);
}

DWORD GetLastError() {
    return lastError;
}

void SetLastError(DWORD error) {
    lastError = error;
}

UINT GetACP() {
    return systemCodePage.load();
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int textBytes, LPWSTR wide,
                        int wideChars) {
    const UINT page = Resolve(codePage);
    if (text == nullptr || textBytes == 0 || textBytes < -1 || wideChars < 0 ||
        (wideChars > 0 && wide == nullptr))
        return Fail(ERROR_INVALID_PARAMETER);
    const int n = LengthOf(text, textBytes);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::u16string converted;
    if (page == CP_UTF8) {
        if ((flags & ~MB_ERR_INVALID_CHARS) != 0)
            return Fail(ERROR_INVALID_FLAGS);
        if (!DecodeUtf8(bytes, n, (flags & MB_ERR_INVALID_CHARS) != 0, converted))
            return Fail(ERROR_NO_UNICODE_TRANSLATION);
    } else if (page == ShiftJis) {
        if ((flags & ~(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) != 0)
            NotModelled("a flag of 932 beyond MB_PRECOMPOSED and MB_ERR_INVALID_CHARS");
        if (!Decode932Text(bytes, n, converted)) {
            if ((flags & MB_ERR_INVALID_CHARS) == 0)
                NotModelled("932's answer for bytes that are no character");
            return Fail(ERROR_NO_UNICODE_TRANSLATION);
        }
    } else {
        if ((flags & ~(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS)) !=
                0 ||
            ((flags & MB_PRECOMPOSED) != 0 && (flags & MB_COMPOSITE) != 0))
            return Fail(ERROR_INVALID_FLAGS);
        if ((flags & (MB_COMPOSITE | MB_USEGLYPHCHARS)) != 0)
            NotModelled("MB_COMPOSITE or MB_USEGLYPHCHARS");
        // Every byte of ISO 8859-1 is a character, so none is invalid.
        for (int i = 0; i < n; ++i)
            converted += static_cast<char16_t>(bytes[i]);
    }
    return Deliver(converted, wide, wideChars);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideChars, LPSTR text,
                        int textBytes, LPCSTR defaultChar, BOOL* usedDefaultChar) {
    const UINT page = Resolve(codePage);
    if (wide == nullptr || wideChars == 0 || wideChars < -1 || textBytes < 0 ||
        (textBytes > 0 && text == nullptr))
        return Fail(ERROR_INVALID_PARAMETER);
    const int n = LengthOf(wide, wideChars);
    std::string converted;
    if (page == CP_UTF8) {
        // UTF-8 has every character: there is no default character to report.
        if ((flags & ~WC_ERR_INVALID_CHARS) != 0)
            return Fail(ERROR_INVALID_FLAGS);
        if (defaultChar != nullptr || usedDefaultChar != nullptr)
            return Fail(ERROR_INVALID_PARAMETER);
        if (!EncodeUtf8(wide, n, (flags & WC_ERR_INVALID_CHARS) != 0, converted))
            return Fail(ERROR_NO_UNICODE_TRANSLATION);
    } else if (page == ShiftJis) {
        if ((flags & ~WC_NO_BEST_FIT_CHARS) != 0)
            return Fail(ERROR_INVALID_FLAGS);
        bool usedDefault = false;
        for (int i = 0; i < n; ++i) {
            if (IsHighSurrogate(wide[i]) || IsLowSurrogate(wide[i]))
                NotModelled("932's answer for a surrogate");
            if (const std::optional<std::string> bytes = Encode932(wide[i])) {
                converted += *bytes;
                continue;
            }
            if ((flags & WC_NO_BEST_FIT_CHARS) == 0)
                NotModelled("932's best fit");
            converted += defaultChar != nullptr ? *defaultChar : '?';
            usedDefault = true;
        }
        if (usedDefaultChar != nullptr)
            *usedDefaultChar = usedDefault ? TRUE : FALSE;
    } else {
        if ((flags & ~(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR |
                       WC_NO_BEST_FIT_CHARS)) != 0)
            return Fail(ERROR_INVALID_FLAGS);
        if ((flags & (WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR)) != 0)
            NotModelled("WC_COMPOSITECHECK and its companions");
        const bool bestFit = (flags & WC_NO_BEST_FIT_CHARS) == 0;
        bool usedDefault = false;
        for (int i = 0; i < n; ++i) {
            const WCHAR c = wide[i];
            const char fit = bestFit ? BestFit(c) : 0;
            if (c <= 0xFF) {
                converted += static_cast<char>(c);
            } else if (fit != 0) {
                converted += fit;
            } else {
                converted += defaultChar != nullptr ? *defaultChar : '?';
                usedDefault = true;
            }
        }
        if (usedDefaultChar != nullptr)
            *usedDefaultChar = usedDefault ? TRUE : FALSE;
    }
    return Deliver(converted, text, textBytes);
}

namespace {

// Beyond Latin-1 (the letters of UTF-8 and of 932: Greek, Cyrillic, the
// full-width Latin ones), Unicode's simple upper case, as the C library has
// it; a surrogate is left as it is.
WCHAR UpperCase(WCHAR c) {
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<WCHAR>(c - 0x20);
    if (c == 0xFF) // ÿ: its capital lies outside Latin-1
        return 0x0178;
    if (c < 0x100 || IsHighSurrogate(c) || IsLowSurrogate(c))
        return c;
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (unicode == nullptr)
        NotModelled("letter case beyond Latin-1 without the C.UTF-8 locale");
    const wint_t upper = towupper_l(static_cast<wint_t>(c), unicode);
    return upper <= 0xFFFF ? static_cast<WCHAR>(upper) : c;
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
        destination[i] = UpperCase(source[i]);
    return n;
}
