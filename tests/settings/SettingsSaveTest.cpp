// What a save does to the file the user has: a hidden or system file is saved
// and keeps those attributes, a read-only one is refused and kept as it was,
// nothing is left beside it, and a folder named in any script holds the
// settings as well as any other.
#include "SettingsFile.h"

#include "FileError.h"
#include "TempFolder.h"
#include "WinApi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string Before = "; mine\r\nOutDevice=Speakers\r\nFormat=1\r\n";
const std::string After = "; mine\r\nOutDevice=Speakers\r\nFormat=3\r\n";

constexpr DWORD HiddenOrSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The system's own words for an error, as a message ends with them.
std::string SystemText(DWORD error) {
    WCHAR* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string text = length != 0 ? Utf8Text(WideString(buffer, length)) : std::string();
    LocalFree(buffer);
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

class SettingsSave : public testing::Test {
protected:
    DWORD Attributes() const { return GetFileAttributesW(Ini.c_str()); }

    TTempFolder Folder;
    const WideString Ini = Folder.File(u"settings.ini");
    const std::vector<std::u16string> OnlyTheSettings{u"settings.ini"};
};

TEST_F(SettingsSave, AHiddenOrSystemFileIsSavedAndKeepsItsAttributes) {
    for (const DWORD kept :
         {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM}, HiddenOrSystem}) {
        SCOPED_TRACE(kept);
        WriteBytes(PathOf(Ini), Before);
        ASSERT_TRUE(SetFileAttributesW(Ini.c_str(), kept));
        ASSERT_EQ(Attributes() & HiddenOrSystem, kept) << "the file system keeps no such attribute";

        WriteSettingInt64(Ini, "Format", 3);
        EXPECT_EQ(ReadBytes(PathOf(Ini)), After);
        EXPECT_EQ(Attributes() & HiddenOrSystem, kept);
        EXPECT_EQ(Folder.Names(), OnlyTheSettings);
        // And once more, now that the program itself made the file.
        WriteSettingInt64(Ini, "Format", 1);
        EXPECT_EQ(ReadBytes(PathOf(Ini)), Before);
        EXPECT_EQ(Attributes() & HiddenOrSystem, kept);
        ASSERT_TRUE(SetFileAttributesW(Ini.c_str(), FILE_ATTRIBUTE_NORMAL));
    }
}

TEST_F(SettingsSave, AReadOnlyFileIsRefusedAsBeforeAndKeptAsItWas) {
    WriteBytes(PathOf(Ini), Before);
    ASSERT_TRUE(SetFileAttributesW(Ini.c_str(), FILE_ATTRIBUTE_READONLY));
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "deleting an entry" : "changing an entry");
        try {
            if (empty)
                WriteSettingStr(Ini, "OutDevice", "");
            else
                WriteSettingInt64(Ini, "Format", 3);
            ADD_FAILURE() << "a read-only file was written";
        } catch (const EFileError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + Utf8Text(Ini) + "\". " +
                                                     SystemText(ERROR_ACCESS_DENIED) + ".");
        }
        EXPECT_EQ(ReadBytes(PathOf(Ini)), Before);
        EXPECT_NE(Attributes() & FILE_ATTRIBUTE_READONLY, 0u);
        EXPECT_EQ(Folder.Names(), OnlyTheSettings);
    }
}

TEST_F(SettingsSave, NothingIsLeftBesideTheFileItReplacesOrCreates) {
    WriteSettingStr(Ini, "OutDevice", "Speakers");
    EXPECT_EQ(Folder.Names(), OnlyTheSettings);
    WriteSettingInt64(Ini, "Format", 2);
    EXPECT_EQ(Folder.Names(), OnlyTheSettings);
    EXPECT_EQ(ReadBytes(PathOf(Ini)), "OutDevice=Speakers\r\nFormat=2\r\n");
}

struct TFolderCase {
    const char* what;
    std::u16string folder;
};

// A user's Downloads folder under a Russian or a Japanese name, on a Windows
// whose code page is another; and beyond the Basic Multilingual Plane.
const TFolderCase FolderCases[] = {
    {"Cyrillic", u"\u041f\u0440\u0438\u043c\u0435\u0440"},                // Пример
    {"Japanese, with a space", u"\u4f8b\u3048 \u30d5\u30a9\u30eb\u30c0"}, // 例え フォルダ
    {"Latin with accents", u"caf\u00e9 d\u00e9j\u00e0"},
    {"a musical symbol", u"\U0001D11E notes"},
};

TEST_F(SettingsSave, AFolderNamedInAnyScriptHoldsTheSettings) {
    for (const TFolderCase& c : FolderCases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(CreateDirectoryW(Folder.File(c.folder).c_str(), nullptr));
        const WideString ini = Folder.File(c.folder + u"/ostrelle.ini");
        EXPECT_FALSE(SettingsFileUsable(ini));
        EXPECT_EQ(ReadSettingStr(ini, "OutDevice"), "");

        WriteSettingStr(ini, "OutDevice", "Speakers");
        WriteSettingInt64(ini, "Format", 2);
        EXPECT_TRUE(SettingsFileUsable(ini));
        EXPECT_EQ(ReadSettingStr(ini, "OutDevice"), "Speakers");
        EXPECT_EQ(ReadSettingInt64(ini, "Format", 0), 2);
        EXPECT_EQ(ReadBytes(PathOf(ini)), "OutDevice=Speakers\r\nFormat=2\r\n");

        // The error names the file as it is, not as the code page would spell it.
        const WideString folder = Folder.File(c.folder + u"/folder.ini");
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        try {
            WriteSettingInt64(folder, "Format", 1);
            ADD_FAILURE() << "a folder was written as a file";
        } catch (const EFileError& error) {
            EXPECT_NE(std::string(error.what()).find("\"" + Utf8Text(folder) + "\""),
                      std::string::npos)
                << error.what();
        }
    }
}

} // namespace
