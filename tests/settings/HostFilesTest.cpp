// The host's file stand-in refuses what Windows' documentation says Windows
// refuses, where POSIX (and Wine) would let it through, and leaves what
// ReplaceFileW's documentation says each of its failures leaves: the save
// tests are only as strict as this.
#include "HostFiles.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class HostFiles : public testing::Test {
protected:
    void TearDown() override {
        HostClearFileFaults();
        HostReplaceFileAttributes(THostReplacedAttributes::Replaced);
    }

    // A file of these bytes and attributes.
    WideString Made(std::u16string_view name, const std::string& bytes, DWORD attributes) {
        const WideString file = Folder.File(name);
        WriteBytes(PathOf(file), bytes);
        EXPECT_TRUE(SetFileAttributesW(file.c_str(), attributes));
        return file;
    }

    // The last error of a call that must fail.
    template <typename Call> DWORD Refusal(Call call) {
        SetLastError(0);
        EXPECT_FALSE(call()) << "the stand-in let it through";
        return GetLastError();
    }

    static HANDLE Open(const WideString& file, DWORD access, DWORD share, DWORD disposition,
                       DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
        return CreateFileW(file.c_str(), access, share, nullptr, disposition, attributes, nullptr);
    }

    TTempFolder Folder;
};

TEST_F(HostFiles, CreateAlwaysOverAHiddenOrSystemFileNeedsItsAttributesAskedForAgain) {
    for (const DWORD attributes : {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM}}) {
        SCOPED_TRACE(attributes);
        const WideString file = Made(u"settings.ini", "old", attributes);
        SetLastError(0);
        EXPECT_EQ(Open(file, GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(ReadBytes(PathOf(file)), "old");

        const HANDLE again = Open(file, GENERIC_WRITE, 0, CREATE_ALWAYS, attributes);
        ASSERT_NE(again, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        CloseHandle(again);
        EXPECT_EQ(ReadBytes(PathOf(file)), "");
        EXPECT_EQ(GetFileAttributesW(file.c_str()), attributes | FILE_ATTRIBUTE_ARCHIVE);
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(HostFiles, AReadOnlyFileIsNeitherWrittenNorRemoved) {
    const WideString file = Made(u"settings.ini", "old", FILE_ATTRIBUTE_READONLY);
    for (const DWORD disposition : {DWORD{OPEN_EXISTING}, DWORD{CREATE_ALWAYS}}) {
        SetLastError(0);
        EXPECT_EQ(Open(file, GENERIC_WRITE, 0, disposition, FILE_ATTRIBUTE_READONLY),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    EXPECT_EQ(Refusal([&] { return DeleteFileW(file.c_str()); }), ERROR_ACCESS_DENIED);
    const WideString other = Made(u"other", "new", FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(Refusal([&] {
                  return ReplaceFileW(file.c_str(), other.c_str(), nullptr, 0, nullptr, nullptr);
              }),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(Refusal([&] {
                  return MoveFileExW(other.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
              }),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadBytes(PathOf(file)), "old");
}

TEST_F(HostFiles, AnOpenHandleRefusesWhatItsShareModeDoesNotAllow) {
    const WideString file = Made(u"settings.ini", "old", FILE_ATTRIBUTE_NORMAL);
    const WideString other = Made(u"other", "new", FILE_ATTRIBUTE_NORMAL);
    const HANDLE reading = Open(file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(reading, INVALID_HANDLE_VALUE);
    SetLastError(0);
    EXPECT_EQ(Open(file, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    const HANDLE second = Open(file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(second, INVALID_HANDLE_VALUE) << "two readers that share reading";
    CloseHandle(second);
    EXPECT_EQ(Refusal([&] { return DeleteFileW(file.c_str()); }), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(Refusal([&] {
                  return ReplaceFileW(file.c_str(), other.c_str(), nullptr, 0, nullptr, nullptr);
              }),
              ERROR_SHARING_VIOLATION);
    CloseHandle(reading);

    // The replacement is opened sharing nothing: a handle still open on it
    // refuses the replace.
    const HANDLE writing = Open(other, GENERIC_WRITE, 0, OPEN_EXISTING);
    ASSERT_NE(writing, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Refusal([&] {
                  return ReplaceFileW(file.c_str(), other.c_str(), nullptr, 0, nullptr, nullptr);
              }),
              ERROR_SHARING_VIOLATION);
    CloseHandle(writing);
    EXPECT_TRUE(ReplaceFileW(file.c_str(), other.c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(ReadBytes(PathOf(file)), "new");
    EXPECT_EQ(Folder.Names(), std::vector<std::u16string>{u"settings.ini"});
}

struct TReplaceCase {
    const char* what;
    DWORD error;
    bool backup;
    std::vector<std::u16string> names; // left in the folder
    const char* replaced;              // the content left under the replaced name; null: none
};

const TReplaceCase ReplaceCases[] = {
    {"success, with a backup", 0, true, {u"backup", u"settings.ini"}, "new"},
    {"success, without", 0, false, {u"settings.ini"}, "new"},
    {"the replaced cannot be removed",
     ERROR_UNABLE_TO_REMOVE_REPLACED,
     true,
     {u"new", u"settings.ini"},
     "old"},
    {"the replacement cannot be renamed, with a backup",
     ERROR_UNABLE_TO_MOVE_REPLACEMENT,
     true,
     {u"new", u"settings.ini"},
     "old"},
    {"the replacement cannot be renamed, without: the replaced is gone",
     ERROR_UNABLE_TO_MOVE_REPLACEMENT,
     false,
     {u"new"},
     nullptr},
    {"the replacement cannot be moved: the replaced is the backup",
     ERROR_UNABLE_TO_MOVE_REPLACEMENT_2,
     true,
     {u"backup", u"new"},
     nullptr},
    {"the replacement cannot be moved, without a backup: the replaced is under another name",
     ERROR_UNABLE_TO_MOVE_REPLACEMENT_2,
     false,
     {u"new", u"settings.ini.rf-aside"},
     nullptr},
};

TEST_F(HostFiles, ReplaceFileLeavesWhatItsDocumentationSaysForEachOutcome) {
    for (const TReplaceCase& c : ReplaceCases) {
        SCOPED_TRACE(c.what);
        const WideString replaced = Made(u"settings.ini", "old", FILE_ATTRIBUTE_HIDDEN);
        const WideString replacement = Made(u"new", "new", FILE_ATTRIBUTE_NORMAL);
        const WideString backup = Folder.File(u"backup");
        if (c.error != 0)
            HostFailFileCall(THostFileCall::ReplaceFile, c.error);
        SetLastError(0);
        EXPECT_EQ(ReplaceFileW(replaced.c_str(), replacement.c_str(),
                               c.backup ? backup.c_str() : nullptr, 0, nullptr, nullptr),
                  c.error == 0 ? TRUE : FALSE);
        if (c.error != 0) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_EQ(Folder.Names(), c.names);
        if (c.replaced) {
            EXPECT_EQ(ReadBytes(PathOf(replaced)), c.replaced);
            // Windows' replace gives the new content the replaced file's attributes.
            EXPECT_EQ(GetFileAttributesW(replaced.c_str()), FILE_ATTRIBUTE_HIDDEN);
        }
        if (c.error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            EXPECT_EQ(ReadBytes(PathOf(replacement)), "new");
            EXPECT_EQ(GetFileAttributesW(replacement.c_str()), FILE_ATTRIBUTE_HIDDEN)
                << "the replacement inherits the replaced file's attributes";
        }
        for (const std::u16string& name : Folder.Names()) {
            SetFileAttributesW(Folder.File(name).c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(Folder.File(name).c_str());
        }
    }
}

} // namespace
