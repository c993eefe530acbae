#include "SettingsFile.h"

#include "AcpText.h"
#include "FileError.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace std::string_literals;

namespace {

constexpr std::int64_t Default = -77;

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
    {"a space after the name is part of it", "Format =1\r\n", "Format", "", Default},
    {"a name with a space finds its own entry", "Format =1\r\n", "Format ", "1", 1},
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
    const std::string Ini = Folder.File("settings.ini");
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
    EXPECT_FALSE(std::filesystem::exists(Ini));
}

TEST_F(SettingsRead, ADirectoryIsNotUsableAndReadsAsEmpty) {
    const std::string folder = Folder.Path();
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
