#include "SettingsFile.h"

#include "AcpText.h"
#include "FileError.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

using namespace std::string_literals;

namespace {

constexpr std::int64_t Default = -77;

// The bytes a Windows editor writes when it saves text as "Unicode": UTF-16
// little-endian after a byte-order mark. (Regedit saves its exports so.)
std::string Utf16File(std::string_view ascii) {
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// A registry export in its 8-bit form, Regedit's "Win9x/NT4 Registration
// Files"; its usual form is that text in UTF-16.
const std::string RegistryExport = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Ostrelle]\r\n"
                                   "\"OutDevice\"=\"Speakers\"\r\n\"Format\"=dword:00000003\r\n";
const std::string Settings = "OutDevice=Speakers\r\nFormat=3\r\n";

struct TReadCase {
    const char* what;
    std::string content;
    std::string name;
    std::string value;   // ReadSettingStr
    std::int64_t number; // ReadSettingInt64 with Default
};

const TReadCase ReadCases[] = {
    {"letter case of the name is ignored", "format=2\r\n", "Format", "2", 2},
    {"the name is found among other lines", "; note\r\n[Section]\r\nA=1\r\nFormat=3\r\nB=4\r\n",
     "Format", "3", 3},
    {"the first entry of a name counts", "Format=1\r\nFORMAT=2\r\nformat=3\r\n", "Format", "1", 1},
    {"an empty first entry hides a later one", "Format=\r\nFormat=2\r\n", "Format", "", Default},
    {"the value runs from the first equals sign", "Format=1=2\r\n", "Format", "1=2", Default},
    {"the value keeps its spaces", "Format= 2 \r\n", "Format", " 2 ", Default},
    {"a leading space in the value is skipped for numbers", "Format= 2\r\n", "Format", " 2", 2},
    {"a space before the name is part of it", " Format=1\r\n", "Format", "", Default},
    {"spaces around the equals sign: the name is another one", "Format = 3\r\n", "Format", "",
     Default},
    {"a name with a space finds its own entry", "Format = 3\r\n", "Format ", " 3", 3},
    {"a line without equals sign is no entry", "Format\r\nFormat2\r\nFormat=5\r\n", "Format", "5",
     5},
    {"an entry can have an empty name", "=7\r\n", "", "7", 7},
    {"a name not present reads empty", "Other=1\r\n", "Format", "", Default},
    {"an empty file reads empty", "", "Format", "", Default},
    {"a quoted name stands in when the bare one is missing", "\"Format\"=dword:00000003\r\n",
     "Format", "dword:00000003", 3},
    {"a quoted name stands in when the bare value is empty", "Format=\r\n\"Format\"=4\r\n",
     "Format", "4", 4},
    {"a bare entry wins over an earlier quoted one", "\"Format\"=1\r\nFormat=2\r\n", "Format", "2",
     2},
    {"the quoted name ignores letter case too", "\"FORMAT\"=6\r\n", "format", "6", 6},
    {"a quoted value keeps its quotes", "OutDevice=\"Speakers\"\r\n", "OutDevice", "\"Speakers\"",
     Default},
    {"a half-quoted name is another name", "\"Format=1\r\n", "Format", "", Default},
    {"a registry export: a quoted string keeps its quotes", RegistryExport, "OutDevice",
     "\"Speakers\"", Default},
    {"a registry export: its dword is read", RegistryExport, "Format", "dword:00000003", 3},
    {"a UTF-16 file ends at its first NUL: no name is read", Utf16File(Settings), "OutDevice", "",
     Default},
    {"a UTF-16 file ends at its first NUL: no number is read", Utf16File(Settings), "Format", "",
     Default},
    {"a UTF-8 byte-order mark is part of the first name", "\xEF\xBB\xBF" + Settings, "OutDevice",
     "", Default},
    {"a UTF-8 byte-order mark leaves the later lines alone", "\xEF\xBB\xBF" + Settings, "Format",
     "3", 3},
    {"dword: gives hexadecimal", "Format=dword:0000000a\r\n", "Format", "dword:0000000a", 10},
    {"dword: is replaced anywhere in the value", "Format= dword:ffffffff\r\n", "Format",
     " dword:ffffffff", 0xFFFFFFFF},
    {"dword: after a sign", "Format=-dword:1\r\n", "Format", "-dword:1", -1},
    {"only the first dword: is replaced", "Format=dword:dword:1\r\n", "Format", "dword:dword:1",
     Default},
    {"DWORD: in capitals is no prefix", "Format=DWORD:1\r\n", "Format", "DWORD:1", Default},
    {"trailing text gives the default", "Format=2x\r\n", "Format", "2x", Default},
    {"a trailing space gives the default", "Format=7 \r\n", "Format", "7 ", Default},
    {"the most negative value", "Format=-9223372036854775808\r\n", "Format", "-9223372036854775808",
     INT64_MIN},
    {"beyond the range gives the default", "Format=9223372036854775808\r\n", "Format",
     "9223372036854775808", Default},
    {"LF ends a line", "A=1\nFormat=2\nB=3", "Format", "2", 2},
    {"CR ends a line", "A=1\rFormat=2\rB=3\r", "Format", "2", 2},
    {"CR, then CRLF: two line ends", "A=1\r\r\nFormat=2\r\n", "Format", "2", 2},
    {"LF, CR: two line ends", "A=1\n\rFormat=2", "Format", "2", 2},
    {"the last line needs no line break", "A=1\r\nFormat=2", "Format", "2", 2},
    {"NUL ends the value",
     "Format=12\0"
     "3\r\n"s,
     "Format", "12", 12},
    {"NUL ends the text", "A=1\r\n\0Format=2\r\n"s, "Format", "", Default},
    {"NUL at the start leaves nothing", "\0Format=2\r\n"s, "Format", "", Default},
};

class SettingsRead : public testing::Test {
protected:
    TTempFolder Folder;
    const WideString Ini = Folder.File(u"settings.ini");
};

TEST_F(SettingsRead, FindsTheFirstEntryOfANameInEveryLineShape) {
    for (const TReadCase& c : ReadCases) {
        SCOPED_TRACE(c.what);
        WriteBytes(Ini, c.content);
        EXPECT_EQ(ReadSettingStr(Ini, c.name), c.value);
        EXPECT_EQ(ReadSettingInt64(Ini, c.name, Default), c.number);
    }
}

TEST_F(SettingsRead, ReadingLeavesTheFileAsItWas) {
    const std::string content = "b=1\nFormat=2\r";
    WriteBytes(Ini, content);
    ReadSettingStr(Ini, "Format");
    ReadSettingInt64(Ini, "Format", 0);
    EXPECT_EQ(ReadBytes(Ini), content);
}

TEST_F(SettingsRead, AMissingFileReadsAsEmptyAndIsNotCreated) {
    EXPECT_FALSE(SettingsFileUsable(Ini));
    EXPECT_EQ(ReadSettingStr(Ini, "Format"), "");
    EXPECT_EQ(ReadSettingInt64(Ini, "Format", Default), Default);
    EXPECT_FALSE(std::filesystem::exists(PathOf(Ini)));
}

TEST_F(SettingsRead, ADirectoryIsNotUsableAndReadsAsEmpty) {
    const WideString folder = Folder.Path();
    EXPECT_FALSE(SettingsFileUsable(folder));
    EXPECT_EQ(ReadSettingStr(folder, "Format"), "");
    EXPECT_EQ(ReadSettingInt64(folder, "Format", Default), Default);
}

TEST_F(SettingsRead, AnExistingFileIsUsableEvenWhenEmpty) {
    WriteBytes(Ini, "");
    EXPECT_TRUE(SettingsFileUsable(Ini));
}

TEST_F(SettingsRead, NamesInTheSystemCodePageDifferingOnlyInCaseMatch) {
    const std::optional<std::string> lower = AcpText(u"größe");
    const std::optional<std::string> upper = AcpText(u"GRÖßE");
    const std::optional<std::string> spelt = AcpText(u"GRÖSSE");
    ASSERT_TRUE(lower && upper && spelt) << "the system code page lacks ö or ß";
    WriteBytes(Ini, *upper + "=9\r\n");
    EXPECT_EQ(ReadSettingStr(Ini, *lower), "9");
    EXPECT_EQ(ReadSettingStr(Ini, *spelt), "");
}

} // namespace
