#include "SameText.h"

#include "AcpText.h"

#include <gtest/gtest.h>

namespace {

struct TNamePair {
    std::u16string a;
    std::u16string b;
    bool same;
};

const TNamePair NamePairs[] = {
    {u"Format", u"Format", true},
    {u"Format", u"FORMAT", true},
    {u"outdevice", u"OutDevice", true},
    {u"", u"", true},
    {u"é", u"É", true},
    {u"größe", u"GRÖßE", true},
    {u"Ärger", u"äRGER", true},
    {u"ÿ", u"Ÿ", true},
    {u"Größe", u"GRÖSSE", false}, // ß has no single capital; spelling it SS is another name
    {u"Format", u"Format ", false},
    {u"Format", u" Format", false},
    {u"Format", u"Formats", false},
    {u"Ärger", u"Arger", false},
    {u"æ", u"ae", false},
    {u"co-op", u"coop", false},
    {u"ab", u"a\u00ADb", false}, // a soft hyphen is ignorable when sorting
    {u"1", u"!", false},
    {u"[", u"{", false},
};

TEST(SameText, IgnoresLetterCaseAndNothingElse) {
    int compared = 0;
    for (const TNamePair& pair : NamePairs) {
        const std::optional<std::string> a = AcpText(pair.a);
        const std::optional<std::string> b = AcpText(pair.b);
        if (!a || !b)
            continue; // not in this system's code page
        SCOPED_TRACE("\"" + *a + "\" against \"" + *b + "\"");
        EXPECT_EQ(SameText(*a, *b), pair.same);
        EXPECT_EQ(SameText(*b, *a), pair.same);
        ++compared;
    }
    // Every row but ÿ/Ÿ lies in both Latin-1 and the usual Western code page.
    EXPECT_GE(compared, static_cast<int>(std::size(NamePairs)) - 1);
}

} // namespace
