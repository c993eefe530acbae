// SameText on a system whose code page is UTF-8, where some byte sequences
// are no text at all: a name made of them matches itself and nothing else,
// neither empty text nor another name that is no text either.
#include "HostText.h"
#include "SameText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr UINT Latin1 = 28591;

class SameTextInUtf8 : public ::testing::Test {
protected:
    SameTextInUtf8() { HostUseCodePage(CP_UTF8); }
    ~SameTextInUtf8() override { HostUseCodePage(Latin1); }
};

struct TInvalidPair {
    const char* what;
    std::string a;
    std::string b;
    bool same;
};

const TInvalidPair InvalidPairs[] = {
    {"a byte that starts nothing, and itself", "\xFF", "\xFF", true},
    {"a byte that starts nothing, and empty text", "\xFF", "", false},
    {"two texts that are no text", "\xFF", "\xFE", false},
    {"a cut sequence, and another", "\xE2\x82", "\xE2\x84", false},
    {"an overlong slash, and a slash", "\xC0\xAF", "/", false},
    {"a name with a stray byte, and the name", "Format\x80", "Format", false},
    {"a name with a stray byte, in other case", "Format\x80", "FORMAT\x80", false},
    {"valid text beyond ASCII, in other case", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", true},
};

TEST_F(SameTextInUtf8, TextThatIsNoTextMatchesOnlyItself) {
    for (const TInvalidPair& pair : InvalidPairs) {
        SCOPED_TRACE(pair.what);
        EXPECT_EQ(SameText(pair.a, pair.b), pair.same);
        EXPECT_EQ(SameText(pair.b, pair.a), pair.same);
    }
}

} // namespace
