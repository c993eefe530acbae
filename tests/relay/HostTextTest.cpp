// The host's code-page conversions answer as Windows does for the flags the
// program passes, or fails with Windows' reason: the device-name tests rely on
// a stand-in that best-fits when asked to, and refuses what Windows refuses.
#include "HostText.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

constexpr UINT Latin1 = 28591;
constexpr UINT ShiftJis = 932;

struct ToBytesCase {
    const char* what;
    UINT codePage;
    DWORD flags;
    std::u16string wide;
    const char* defaultChar;
    bool askUsedDefault;
    std::optional<std::string> bytes; // none: the call fails
    bool usedDefault;                 // or the reason it fails with
    DWORD error;
};

void PrintTo(const ToBytesCase& c, std::ostream* out) {
    *out << c.what;
}

const std::u16string LoneSurrogate = u"A\xD83C";

const ToBytesCase ToBytes[] = {
    {"code page has the letter", Latin1, 0, u"Caf\u00e9", nullptr, true, "Caf\xE9", false, 0},
    {"best fit when not refused", Latin1, 0, u"Caf\u0117", nullptr, true, "Cafe", false, 0},
    {"best fit of a capital", Latin1, 0, u"\u0108af\u00e9", nullptr, true, "Caf\xE9", false, 0},
    {"no best fit: default character", Latin1, WC_NO_BEST_FIT_CHARS, u"Caf\u0117", nullptr, true,
     "Caf?", true, 0},
    {"no best fit: the caller's default", Latin1, WC_NO_BEST_FIT_CHARS, u"Caf\u0117", "#", true,
     "Caf#", true, 0},
    {"a ligature has no best fit", Latin1, 0, u"\u0152uvre", nullptr, true, "?uvre", true, 0},
    {"undefined flag", Latin1, 1, u"Speakers", nullptr, true, std::nullopt, false,
     ERROR_INVALID_FLAGS},
    {"UTF-8's flag on another code page", Latin1, WC_ERR_INVALID_CHARS, u"Speakers", nullptr, true,
     std::nullopt, false, ERROR_INVALID_FLAGS},
    {"UTF-8 has every letter", CP_UTF8, 0, u"Caf\u0117", nullptr, false, "Caf\xC4\x97", false, 0},
    {"UTF-8 refuses the best-fit flag", CP_UTF8, WC_NO_BEST_FIT_CHARS, u"Caf\u0117", nullptr, false,
     std::nullopt, false, ERROR_INVALID_FLAGS},
    {"UTF-8 has no default character to report", CP_UTF8, 0, u"Caf\u0117", nullptr, true,
     std::nullopt, false, ERROR_INVALID_PARAMETER},
    {"UTF-8, strict: a lone surrogate fails", CP_UTF8, WC_ERR_INVALID_CHARS, LoneSurrogate, nullptr,
     false, std::nullopt, false, ERROR_NO_UNICODE_TRANSLATION},
    {"UTF-8: a lone surrogate becomes U+FFFD", CP_UTF8, 0, LoneSurrogate, nullptr, false,
     "A\xEF\xBF\xBD", false, 0},
    // Code page 932's bytes as Microsoft's table has them.
    {"932: katakana in two bytes each", ShiftJis, WC_NO_BEST_FIT_CHARS,
     u"\u30b9\u30d4\u30fc\u30ab\u30fc", nullptr, true, "\x83\x58\x83\x73\x81\x5b\x83\x4a\x81\x5b",
     false, 0},
    {"932: second bytes that are the backslash's", ShiftJis, 0, u"\u30bd\u8868", nullptr, true,
     "\x83\x5c\x95\x5c", false, 0},
    {"932: a half-width katakana is one byte each", ShiftJis, 0, u"\uff71\uff72", nullptr, true,
     "\xb1\xb2", false, 0},
    {"932: the backslash and the tilde are themselves", ShiftJis, 0, u"\\~", nullptr, true, "\\~",
     false, 0},
    {"932: the full-width tilde and backslash", ShiftJis, 0, u"\uff5e\uff3c", nullptr, true,
     "\x81\x60\x81\x5f", false, 0},
    {"932: Cyrillic", ShiftJis, 0, u"\u041f\u0440", nullptr, true, "\x84\x50\x84\x82", false, 0},
    {"932: no best fit: the yen sign has no exact form", ShiftJis, WC_NO_BEST_FIT_CHARS, u"1\u00a5",
     nullptr, true, "1?", true, 0},
    {"932 refuses UTF-8's flag", ShiftJis, WC_ERR_INVALID_CHARS, u"a", nullptr, true, std::nullopt,
     false, ERROR_INVALID_FLAGS},
};

class HostTextTest : public ::testing::TestWithParam<ToBytesCase> {
protected:
    void TearDown() override { HostUseCodePage(Latin1); }
};

TEST_P(HostTextTest, WideCharToMultiByteAnswersAsWindows) {
    const ToBytesCase& c = GetParam();
    HostUseCodePage(c.codePage);
    const std::basic_string<WCHAR> wide(c.wide.begin(), c.wide.end());
    const int chars = static_cast<int>(wide.size());
    BOOL used = 2;
    BOOL* const usedDefault = c.askUsedDefault ? &used : nullptr;
    SetLastError(0);
    const int n = WideCharToMultiByte(CP_ACP, c.flags, wide.data(), chars, nullptr, 0,
                                      c.defaultChar, usedDefault);
    if (!c.bytes) {
        EXPECT_EQ(n, 0);
        EXPECT_EQ(GetLastError(), c.error);
        return;
    }
    ASSERT_EQ(n, static_cast<int>(c.bytes->size()));
    std::string text(static_cast<std::size_t>(n), '\0');
    used = 2;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, c.flags, wide.data(), chars, text.data(), n,
                                  c.defaultChar, usedDefault),
              n);
    EXPECT_EQ(text, *c.bytes);
    if (c.askUsedDefault) {
        EXPECT_EQ(used, c.usedDefault ? TRUE : FALSE);
    }
    // One byte short: Windows fails and says why.
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, c.flags, wide.data(), chars, text.data(), n - 1,
                                  c.defaultChar, usedDefault),
              0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostTextTest, ::testing::ValuesIn(ToBytes));

struct ToWideCase {
    const char* what;
    UINT codePage;
    DWORD flags;
    std::string bytes;
    std::optional<std::u16string> wide;
    DWORD error;
};

TEST(HostText, MultiByteToWideCharAnswersAsWindows) {
    const ToWideCase cases[] = {
        {"every byte is a letter", Latin1, MB_ERR_INVALID_CHARS, "Caf\xE9\x81", u"Caf\u00e9\u0081",
         0},
        {"undefined flag", Latin1, 0x100, "Cafe", std::nullopt, ERROR_INVALID_FLAGS},
        {"precomposed and composite", Latin1, MB_PRECOMPOSED | MB_COMPOSITE, "Cafe", std::nullopt,
         ERROR_INVALID_FLAGS},
        {"UTF-8", CP_UTF8, MB_ERR_INVALID_CHARS, "Caf\xC3\xA9", u"Caf\u00e9", 0},
        {"UTF-8, strict: a cut sequence fails", CP_UTF8, MB_ERR_INVALID_CHARS, "Caf\xC3",
         std::nullopt, ERROR_NO_UNICODE_TRANSLATION},
        {"UTF-8: a cut sequence becomes U+FFFD", CP_UTF8, 0, "Caf\xC3", u"Caf\uFFFD", 0},
        {"UTF-8: an overlong form is no letter", CP_UTF8, 0, "\xC0\xAF", u"\uFFFD\uFFFD", 0},
        {"932: one and two bytes", ShiftJis, MB_ERR_INVALID_CHARS, "\x83\x58\xb1\x5c\x95\x5c",
         u"\u30b9\uff71\\\u8868", 0},
        {"932, strict: a first byte without its second fails", ShiftJis, MB_ERR_INVALID_CHARS,
         "A\x83", std::nullopt, ERROR_NO_UNICODE_TRANSLATION},
        {"932, strict: a second byte out of range fails", ShiftJis, MB_ERR_INVALID_CHARS,
         "\x83\x20", std::nullopt, ERROR_NO_UNICODE_TRANSLATION},
    };
    for (const ToWideCase& c : cases) {
        SCOPED_TRACE(c.what);
        HostUseCodePage(c.codePage);
        const int bytes = static_cast<int>(c.bytes.size());
        SetLastError(0);
        const int n = MultiByteToWideChar(CP_ACP, c.flags, c.bytes.data(), bytes, nullptr, 0);
        if (!c.wide) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(GetLastError(), c.error);
            continue;
        }
        std::basic_string<WCHAR> wide(static_cast<std::size_t>(n), WCHAR{0});
        EXPECT_EQ(MultiByteToWideChar(CP_ACP, c.flags, c.bytes.data(), bytes, wide.data(), n), n);
        EXPECT_EQ(std::u16string(wide.begin(), wide.end()), *c.wide);
    }
    HostUseCodePage(Latin1);
}

// Windows converts UTF-8 whatever the system's code page is.
TEST(HostText, Utf8IsServedWhateverTheSystemCodePage) {
    for (const UINT system : {Latin1, ShiftJis}) {
        SCOPED_TRACE(system);
        HostUseCodePage(system);
        const std::basic_string<WCHAR> wide = {0xE9, 0x30B9};
        char bytes[8] = {};
        EXPECT_EQ(
            WideCharToMultiByte(CP_UTF8, 0, wide.data(), 2, bytes, sizeof bytes, nullptr, nullptr),
            5);
        EXPECT_EQ(std::string(bytes), "\xC3\xA9\xE3\x82\xB9");
        WCHAR back[4] = {};
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, bytes, 5, back, 4), 2);
        EXPECT_EQ(std::basic_string<WCHAR>(back, 2), wide);
    }
    HostUseCodePage(Latin1);
}

} // namespace
