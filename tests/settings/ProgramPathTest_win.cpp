// Unpacked into folders whose names the code page cannot spell (Cyrillic in
// one, Japanese in the next), the program finds its own path and keeps its
// settings there. The test runs a copy of its own program from such a folder,
// which checks what it finds and saves there.
#include "ProgramPath.h"

#include "SettingsFile.h"
#include "TempFolder.h"
#include "UniqueHandle.h"
#include "WinApi.h"

#include <gtest/gtest.h>

namespace {

// Where the copy is, told to the copy itself.
constexpr wchar_t ExpectedPath[] = L"OSTRELLE_EXPECTED_PROGRAM_PATH";
// Ample for any temporary folder; the test's own way, not the program's.
constexpr DWORD PathRoom = 4 * MAX_PATH;
// A bound for a run that hangs, not a timing: a test program starts under
// Wine on a busy two-core machine in seconds.
constexpr DWORD CopyRunBound = 60000; // milliseconds

TEST(ProgramPathCopy, FindsItselfAndKeepsItsSettingsBesideItself) {
    WCHAR expected[PathRoom] = {};
    if (GetEnvironmentVariableW(ExpectedPath, expected, PathRoom) == 0)
        GTEST_SKIP() << "run only in the copy that the next test starts";
    EXPECT_EQ(Utf8Text(ProgramPath()), Utf8Text(expected));
    const WideString ini = SettingsFileFor(ProgramPath());
    WriteSettingStr(ini, "OutDevice", "Speakers");
    WriteSettingInt64(ini, "Format", 2);
    EXPECT_EQ(ReadSettingStr(ini, "OutDevice"), "Speakers");
    EXPECT_EQ(ReadSettingInt64(ini, "Format", 0), 2);
}

TEST(ProgramPath, ACopyInAFolderTheCodePageCannotSpellKeepsItsSettingsThere) {
    const TTempFolder temporary;
    const std::u16string cyrillic = u"\u041f\u0440\u0438\u043c\u0435\u0440";  // Пример
    const std::u16string japanese = u"\u4f8b\u3048 \u30d5\u30a9\u30eb\u30c0"; // 例え フォルダ
    const std::u16string folder = cyrillic + u"/" + japanese;
    ASSERT_TRUE(CreateDirectoryW(temporary.File(cyrillic).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(temporary.File(folder).c_str(), nullptr));
    // The system's own spelling, with backslashes, as the copy will be told it.
    const WideString copy = WideOf(PathOf(temporary.File(folder + u"/probe.exe")).make_preferred());
    ASSERT_TRUE(CopyFileW(OwnPath().c_str(), copy.c_str(), TRUE));

    ASSERT_TRUE(SetEnvironmentVariableW(ExpectedPath, copy.c_str()));
    WideString commandLine = L"\"" + copy + L"\" --gtest_filter=ProgramPathCopy.*";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(ExpectedPath, nullptr);
    ASSERT_TRUE(started) << "error " << GetLastError();
    const UniqueHandle thread(process.hThread);
    const UniqueHandle child(process.hProcess);
    ASSERT_EQ(WaitForSingleObject(child.get(), CopyRunBound), WAIT_OBJECT_0)
        << "the copy did not end";
    DWORD status = 1;
    GetExitCodeProcess(child.get(), &status);
    EXPECT_EQ(status, 0u) << "the copy's checks failed (its output is above)";
    EXPECT_EQ(ReadBytes(PathOf(temporary.File(folder + u"/probe.ini"))),
              "OutDevice=Speakers\r\nFormat=2\r\n");
}

} // namespace
