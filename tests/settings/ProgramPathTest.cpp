// The program finds its settings beside itself wherever it runs from: a
// folder the code page cannot spell, a path longer than MAX_PATH. The host
// stands in for the program's own file name (HostProcess.h).
#include "ProgramPath.h"

#include "FileError.h"
#include "HostProcess.h"
#include "SettingsFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TPathCase {
    const char* what;
    std::u16string path;
};

std::u16string LongPath(std::size_t length) {
    std::u16string path = u"C:\\Tools\\";
    while (path.size() + 13 < length)
        path += u"d\\";
    path.resize(length - 13, u'd');
    return path + u"\\ostrelle.exe";
}

const TPathCase PathCases[] = {
    {"ASCII", u"C:\\Tools\\ostrelle.exe"},
    {"Cyrillic, which the code page lacks",
     u"C:\\\u041f\u0440\u0438\u043c\u0435\u0440\\ostrelle.exe"},
    {"Japanese", u"C:\\\u4f8b\u3048 \u30d5\u30a9\u30eb\u30c0\\ostrelle.exe"},
    {"one short of MAX_PATH", LongPath(MAX_PATH - 1)},
    {"MAX_PATH, which fills the first buffer", LongPath(MAX_PATH)},
    {"longer than MAX_PATH", LongPath(MAX_PATH + 1)},
    {"twice as long and more", LongPath(2 * MAX_PATH + 7)},
    {"the longest a path can be", LongPath(32767 - 1)},
};

TEST(ProgramPath, IsTheProgramsFileNameWholeAndAsItIs) {
    for (const TPathCase& c : PathCases) {
        SCOPED_TRACE(c.what);
        HostSetModuleFileName(c.path);
        EXPECT_EQ(ProgramPath(), c.path);
    }
}

TEST(SettingsFileFor, ReplacesTheProgramsExtensionWithIni) {
    const TPathCase cases[] = {
        {"C:\\Tools\\ostrelle.ini", u"C:\\Tools\\ostrelle.exe"},
        {"C:\\My.Tools\\ostrelle.ini", u"C:\\My.Tools\\ostrelle"},
        {"C:\\Tools\\ostrelle.new.ini", u"C:\\Tools\\ostrelle.new.exe"},
        {"C:\\\u041f.ini", u"C:\\\u041f.exe"},
        {"/tmp/ostrelle.ini", u"/tmp/ostrelle.exe"},
    };
    for (const TPathCase& c : cases)
        EXPECT_EQ(Utf8Text(SettingsFileFor(c.path)), c.what);
}

// Unpacked into a folder whose name the code page cannot spell, the program
// reads and writes its settings there.
TEST(ProgramPath, TheSettingsLiveBesideAProgramInAFolderTheCodePageCannotSpell) {
    const TTempFolder folder;
    for (const std::u16string name :
         {u"\u041f\u0440\u0438\u043c\u0435\u0440", u"\u4f8b\u3048 \u30d5\u30a9\u30eb\u30c0"}) {
        ASSERT_TRUE(CreateDirectoryW(folder.File(name).c_str(), nullptr));
        HostSetModuleFileName(folder.File(name + u"/ostrelle.exe"));
        const WideString ini = SettingsFileFor(ProgramPath());
        EXPECT_EQ(ini, folder.File(name + u"/ostrelle.ini"));
        WriteSettingStr(ini, "OutDevice", "Speakers");
        WriteSettingInt64(ini, "Format", 2);
        EXPECT_EQ(ReadBytes(PathOf(folder.File(name + u"/ostrelle.ini"))),
                  "OutDevice=Speakers\r\nFormat=2\r\n");
        EXPECT_EQ(ReadSettingStr(ini, "OutDevice"), "Speakers");
    }
}

} // namespace
