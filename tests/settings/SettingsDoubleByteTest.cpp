// The settings file in the Japanese double-byte code page 932, where a
// character is one byte or two and a second byte may be any of 0x40 to 0xFC
// but 0x7F: the backslash's and the ASCII letters' bytes among them, never a
// line end, a NUL, "=" or '"'. Names in Japanese, Cyrillic, Greek and
// full-width letters are found, compared and written as whole characters.
#include "SameText.h"
#include "SettingsFile.h"

#include "HostText.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr UINT Latin1 = 28591;
constexpr UINT ShiftJis = 932;

// Code page 932's bytes, as Microsoft's table has them.
const std::string Speaker = "\x83\x58\x83\x73\x81\x5b\x83\x4a\x81\x5b"; // スピーカー
const std::string SoHyo = "\x83\x5c\x95\x5c";                           // ソ表
const std::string Output = "\x8f\x6f\x97\xcd";                          // 出力
const std::string A = "\x83\x41";                                       // ア
const std::string Di = "\x83\x61";                                      // ヂ
const std::string Po = "\x83\x7c";                                      // ポ
const std::string FullWidthUpper = "\x82\x65\x82\x6e\x82\x71";          // ＦＯＲ
const std::string FullWidthLower = "\x82\x86\x82\x8f\x82\x92";          // ｆｏｒ
const std::string CyrillicLower = "\x84\x81\x84\x82\x84\x79";           // при
const std::string CyrillicUpper = "\x84\x50\x84\x51\x84\x49";           // ПРИ
const std::string GreekLower = "\x83\xbf\x83\xc0";                      // αβ
const std::string GreekUpper = "\x83\x9f\x83\xa0";                      // ΑΒ
const std::string FullWidthEquals = "\x81\x81";                         // ＝

class DoubleByteSettings : public testing::Test {
protected:
    DoubleByteSettings() { HostUseCodePage(ShiftJis); }
    ~DoubleByteSettings() override { HostUseCodePage(Latin1); }

    TTempFolder Folder;
    const WideString Ini = Folder.File(u"settings.ini");
};

struct TReadCase {
    const char* what;
    std::string content;
    std::string name;
    std::string value;
};

const TReadCase ReadCases[] = {
    {"a Japanese value, its second bytes the backslash's",
     "OutDevice=" + Speaker + " (" + SoHyo + ")\r\nFormat=2\r\n", "OutDevice",
     Speaker + " (" + SoHyo + ")"},
    {"a Japanese name", Output + "=" + Speaker + "\r\n", Output, Speaker},
    {"a quoted Japanese name", "\"" + Output + "\"=" + Po + "\r\n", Output, Po},
    {"a name whose second byte is a letter is not a name in other case",
     A + "=1\r\n" + Di + "=2\r\n", Di, "2"},
    {"a full-width equals sign is part of the name", "OutDevice" + FullWidthEquals + "x=1\r\n",
     "OutDevice", ""},
    {"the first equals sign after a double-byte character splits",
     Po + "=" + Po + "=" + Po + "\r\n", Po, Po + "=" + Po},
    {"every line end after double-byte characters", A + "=1\r" + Di + "=2\n" + Po + "=3", Po, "3"},
    {"full-width letters in other case are the same name", FullWidthUpper + "=7\r\n",
     FullWidthLower, "7"},
    {"Cyrillic in other case", CyrillicUpper + "=8\r\n", CyrillicLower, "8"},
    {"Greek in other case", GreekLower + "=9\r\n", GreekUpper, "9"},
};

TEST_F(DoubleByteSettings, EntriesSplitAndNamesCompareAsWholeCharacters) {
    for (const TReadCase& c : ReadCases) {
        SCOPED_TRACE(c.what);
        WriteBytes(PathOf(Ini), c.content);
        EXPECT_EQ(ReadSettingStr(Ini, c.name), c.value);
    }
}

TEST_F(DoubleByteSettings, NamesDifferingInASecondByteOfAnotherLetterCaseDiffer) {
    EXPECT_FALSE(SameText(A, Di));
    EXPECT_FALSE(SameText(Speaker, "\x83\x78\x83\x73\x81\x5b\x83\x4a\x81\x5b"));
    EXPECT_TRUE(SameText(FullWidthUpper, FullWidthLower));
    EXPECT_TRUE(SameText(CyrillicUpper, CyrillicLower));
    EXPECT_TRUE(SameText("Format", "FORMAT"));
    // Bytes that are no text of 932 (a first byte without its second) match
    // only themselves.
    EXPECT_FALSE(SameText("\x83", "\x83\x41"));
    EXPECT_TRUE(SameText("\x83", "\x83"));
}

TEST_F(DoubleByteSettings, ASaveWritesTheCodePagesBytesAndKeepsTheOtherLines) {
    const std::string device = Speaker + " (Realtek High Definition Audio)";
    WriteBytes(PathOf(Ini), "; " + SoHyo + "\r\n" + Output + "=" + Po + "\r\n");
    WriteSettingStr(Ini, "OutDevice", device);
    WriteSettingInt64(Ini, "Format", 3);
    EXPECT_EQ(ReadBytes(PathOf(Ini)), "; " + SoHyo + "\r\n" + Output + "=" + Po +
                                          "\r\nOutDevice=" + device + "\r\nFormat=3\r\n");
    EXPECT_EQ(ReadSettingStr(Ini, "OutDevice"), device);
    EXPECT_EQ(ReadSettingStr(Ini, Output), Po);
    WriteSettingStr(Ini, Output, "");
    EXPECT_EQ(ReadBytes(PathOf(Ini)),
              "; " + SoHyo + "\r\nOutDevice=" + device + "\r\nFormat=3\r\n");
}

} // namespace
