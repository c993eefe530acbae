#include "SettingsFile.h"

#include "FileError.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

using namespace std::string_literals;

namespace {

struct TWriteCase {
    const char* what;
    std::optional<std::string> before; // no file at all when empty
    std::string name;
    std::variant<std::string, std::int64_t> value;
    std::string after; // the exact bytes on disk
};

const TWriteCase WriteCases[] = {
    {"a missing file is created with the one line", std::nullopt, "Format", std::int64_t{3},
     "Format=3\r\n"},
    {"an empty text to a missing file creates an empty file", std::nullopt, "OutDevice", "", ""},
    {"an empty file gets the line", "", "OutDevice", "Speakers (Realtek)",
     "OutDevice=Speakers (Realtek)\r\n"},
    {"the whole line is replaced, spelt as the caller spells it", "format=2\r\n", "Format",
     std::int64_t{3}, "Format=3\r\n"},
    {"other lines keep their place and shape",
     "; settings\r\n[Ostrelle]\r\nOutDevice=Speakers\r\n\r\n Format =1\r\nFormat=1\r\nlast\r\n",
     "Format", std::int64_t{2},
     "; settings\r\n[Ostrelle]\r\nOutDevice=Speakers\r\n\r\n Format =1\r\nFormat=2\r\nlast\r\n"},
    {"only the first entry of a name is replaced", "FORMAT=1\r\nFormat=2\r\n", "Format",
     std::int64_t{0}, "Format=0\r\nFormat=2\r\n"},
    {"a new name is appended at the end", "A=1\r\nB=2\r\n", "Format", std::int64_t{1},
     "A=1\r\nB=2\r\nFormat=1\r\n"},
    {"an empty text deletes the first entry of the name", "A=1\r\nformat=1\r\nB=2\r\nFormat=2\r\n",
     "Format", "", "A=1\r\nB=2\r\nFormat=2\r\n"},
    {"an empty text with no entry of the name leaves the lines", "A=1\r\nFormat\r\n", "Format", "",
     "A=1\r\nFormat\r\n"},
    {"a quoted-only file gets a bare entry appended", "\"Format\"=dword:00000003\r\n", "Format",
     std::int64_t{2}, "\"Format\"=dword:00000003\r\nFormat=2\r\n"},
    {"an empty text leaves the quoted entry", "\"Format\"=dword:00000003\r\n", "Format", "",
     "\"Format\"=dword:00000003\r\n"},
    {"a last line without a break is written back with one", "A=1\r\nB=2", "C", "3",
     "A=1\r\nB=2\r\nC=3\r\n"},
    {"every line end becomes CRLF", "A=1\rB=2\nC=3\r\n\r\rD=4", "B", "5",
     "A=1\r\nB=5\r\nC=3\r\n\r\n\r\nD=4\r\n"},
    {"a file of blank lines keeps them and gets the line after them", "\r\n\r\n\r\n\r\n", "Format",
     "3", "\r\n\r\n\r\n\r\nFormat=3\r\n"},
    {"a NUL ends what is kept", "A=1\r\n\0junk=2\r\n"s, "B", "2", "A=1\r\nB=2\r\n"},
    {"a value keeps its spaces and quotes", std::nullopt, "OutDevice", " \"x\" ",
     "OutDevice= \"x\" \r\n"},
    {"the most negative number in decimal", std::nullopt, "Format", INT64_MIN,
     "Format=-9223372036854775808\r\n"},
    {"the largest number in decimal", std::nullopt, "Format", INT64_MAX,
     "Format=9223372036854775807\r\n"},
};

class SettingsWrite : public testing::Test {
protected:
    TTempFolder Folder;
    const WideString Ini = Folder.File(u"settings.ini");
};

TEST_F(SettingsWrite, SavesTheWholeListWithCrLfAfterEveryLine) {
    for (const TWriteCase& c : WriteCases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(PathOf(Ini));
        if (c.before)
            WriteBytes(Ini, *c.before);
        if (const auto* text = std::get_if<std::string>(&c.value))
            WriteSettingStr(Ini, c.name, *text);
        else
            WriteSettingInt64(Ini, c.name, std::get<std::int64_t>(c.value));
        EXPECT_EQ(ReadBytes(Ini), c.after);
    }
}

TEST_F(SettingsWrite, WhatIsWrittenIsReadBack) {
    WriteSettingStr(Ini, "OutDevice", "Speakers (High Definition Audio)");
    WriteSettingInt64(Ini, "Format", 3);
    EXPECT_EQ(ReadSettingStr(Ini, "OutDevice"), "Speakers (High Definition Audio)");
    EXPECT_EQ(ReadSettingInt64(Ini, "Format", 0), 3);
    WriteSettingInt64(Ini, "Format", -9);
    EXPECT_EQ(ReadSettingInt64(Ini, "Format", 0), -9);
}

TEST_F(SettingsWrite, DeletingTheFirstEntryUncoversTheNext) {
    WriteBytes(Ini, "Format=1\r\nFormat=2\r\n");
    WriteSettingStr(Ini, "format", "");
    EXPECT_EQ(ReadSettingInt64(Ini, "Format", 0), 2);
}

TEST_F(SettingsWrite, TheBareEntryAddedBesideAQuotedOneIsReadFirst) {
    WriteBytes(Ini, "\"Format\"=dword:00000003\r\n");
    EXPECT_EQ(ReadSettingInt64(Ini, "Format", 0), 3);
    WriteSettingInt64(Ini, "Format", 1);
    EXPECT_EQ(ReadSettingInt64(Ini, "Format", 0), 1);
    WriteSettingInt64(Ini, "Format", 2);
    EXPECT_EQ(ReadBytes(Ini), "\"Format\"=dword:00000003\r\nFormat=2\r\n");
}

TEST_F(SettingsWrite, AWriteToADirectoryRaisesAFileErrorNamingIt) {
    const WideString folder = Folder.Path();
    try {
        WriteSettingStr(folder, "Format", "1");
        FAIL() << "no error raised";
    } catch (const EFileError& error) {
        EXPECT_NE(std::string(error.what()).find(Utf8Text(folder)), std::string::npos)
            << error.what();
    }
    EXPECT_THROW(WriteSettingStr(folder, "Format", ""), EFileError);
    EXPECT_TRUE(std::filesystem::is_directory(PathOf(folder)));
}

TEST_F(SettingsWrite, AWriteIntoAMissingFolderRaisesAFileError) {
    EXPECT_THROW(WriteSettingInt64(Folder.File(u"missing/settings.ini"), "Format", 1), EFileError);
}

} // namespace
