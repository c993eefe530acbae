// A save that fails at any of its steps (the new file cannot be made, the
// disk fills while it is written, the flush fails, the replace or the move
// fails as each documents) leaves the old file byte for byte, with its
// attributes, and nothing beside it; the error names the settings file. The
// host's file stand-in fails each step on demand (HostFiles.h).
#include "SettingsFile.h"

#include "FileError.h"
#include "HostFiles.h"
#include "HostObjects.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

const std::string Before = "; mine\r\nOutDevice=Speakers\r\nFormat=1\r\n";

struct TFaultCase {
    const char* what;
    THostFileCall call;
    DWORD error;
    const char* verb; // of the message
    const char* reason;
};

// With a settings file already there.
const TFaultCase ReplaceFaults[] = {
    {"the new file cannot be made", THostFileCall::CreateFile, ERROR_ACCESS_DENIED, "Cannot create",
     "Access is denied"},
    {"the disk fills while it is written", THostFileCall::WriteFile, ERROR_DISK_FULL,
     "Cannot write", "There is not enough space on the disk"},
    {"the flush fails", THostFileCall::FlushFileBuffers, ERROR_WRITE_FAULT, "Cannot write",
     "The system cannot write to the specified device"},
    {"the old file cannot be removed", THostFileCall::ReplaceFile, ERROR_UNABLE_TO_REMOVE_REPLACED,
     "Cannot create", "Unable to remove the file to be replaced"},
    {"the new file cannot be renamed", THostFileCall::ReplaceFile, ERROR_UNABLE_TO_MOVE_REPLACEMENT,
     "Cannot create",
     "Unable to move the replacement file to the file to be replaced. The file to be replaced "
     "has retained its original name"},
    {"the new file cannot be moved once the old one went to the backup", THostFileCall::ReplaceFile,
     ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, "Cannot create",
     "Unable to move the replacement file to the file to be replaced. The file to be replaced "
     "has been renamed using the backup name"},
    {"another program has the file", THostFileCall::ReplaceFile, ERROR_SHARING_VIOLATION,
     "Cannot create",
     "The process cannot access the file because it is being used by another process"},
};

// With no settings file yet.
const TFaultCase CreateFaults[] = {
    {"the new file cannot be made", THostFileCall::CreateFile, ERROR_DISK_FULL, "Cannot create",
     "There is not enough space on the disk"},
    {"the disk fills while it is written", THostFileCall::WriteFile, ERROR_DISK_FULL,
     "Cannot write", "There is not enough space on the disk"},
    {"the flush fails", THostFileCall::FlushFileBuffers, ERROR_WRITE_FAULT, "Cannot write",
     "The system cannot write to the specified device"},
    {"the move fails", THostFileCall::MoveFileEx, ERROR_ACCESS_DENIED, "Cannot create",
     "Access is denied"},
};

class SettingsSaveFault : public testing::Test {
protected:
    void TearDown() override {
        HostClearFileFaults();
        HostReplaceFileAttributes(THostReplacedAttributes::Replaced);
    }

    // Saves with the fault planted; the error must name the settings file.
    void SaveFailing(const TFaultCase& c) {
        HostFailFileCall(c.call, c.error);
        try {
            WriteSettingInt64(Ini, "Format", 3);
            ADD_FAILURE() << "the save went through";
        } catch (const EFileError& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string(c.verb) + " file \"" + Utf8Text(Ini) + "\". " + c.reason + ".");
        }
        HostClearFileFaults();
    }

    std::optional<std::string> Content() const {
        if (GetFileAttributesW(Ini.c_str()) == INVALID_FILE_ATTRIBUTES)
            return std::nullopt;
        return ReadBytes(PathOf(Ini));
    }

    TTempFolder Folder;
    const WideString Ini = Folder.File(u"settings.ini");
    const std::vector<std::u16string> OnlyTheSettings{u"settings.ini"};
};

TEST_F(SettingsSaveFault, AFailedStepLeavesTheOldFileByteForByte) {
    const int handles = HostOpenHandles();
    for (const auto kept :
         {THostReplacedAttributes::Replaced, THostReplacedAttributes::Replacement})
        for (const DWORD attributes : {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_HIDDEN})
            for (const TFaultCase& c : ReplaceFaults) {
                SCOPED_TRACE(std::string(c.what) +
                             (attributes == FILE_ATTRIBUTE_HIDDEN ? ", hidden file" : "") +
                             (kept == THostReplacedAttributes::Replacement
                                  ? ", a replace that keeps the new file's attributes"
                                  : ""));
                HostReplaceFileAttributes(kept);
                SetFileAttributesW(Ini.c_str(), FILE_ATTRIBUTE_NORMAL);
                WriteBytes(PathOf(Ini), Before);
                ASSERT_TRUE(SetFileAttributesW(Ini.c_str(), attributes));

                SaveFailing(c);
                EXPECT_EQ(Content(), Before);
                EXPECT_EQ(GetFileAttributesW(Ini.c_str()), attributes);
                EXPECT_EQ(Folder.Names(), OnlyTheSettings);
                EXPECT_EQ(HostOpenHandles(), handles) << "a handle was left open";

                // What the failure left does not stand in the next save's way.
                WriteSettingInt64(Ini, "Format", 2);
                EXPECT_EQ(Content(), "; mine\r\nOutDevice=Speakers\r\nFormat=2\r\n");
                EXPECT_EQ(Folder.Names(), OnlyTheSettings);
            }
}

// A power cut between a replace and the removal of its backup leaves the
// backup beside the file; a later replace that fails takes it away too.
TEST_F(SettingsSaveFault, AFailedReplaceTakesAwayABackupAnEarlierSaveLeft) {
    WriteBytes(PathOf(Ini), Before);
    WriteBytes(PathOf(Folder.File(u"settings.ini.old")), "; older\r\n");
    SaveFailing({"another program has the file", THostFileCall::ReplaceFile,
                 ERROR_SHARING_VIOLATION, "Cannot create",
                 "The process cannot access the file because it is being used by another process"});
    EXPECT_EQ(Content(), Before);
    EXPECT_EQ(Folder.Names(), OnlyTheSettings);
}

// A crash between the write and the replace leaves the new file beside the
// settings, hidden if the settings were hidden then: a later save of a file
// no longer hidden still goes through.
TEST_F(SettingsSaveFault, ANewFileACrashLeftHiddenDoesNotStandInTheWayOfTheNextSave) {
    WriteBytes(PathOf(Ini), Before);
    const WideString leftOver = Folder.File(u"settings.ini.new");
    WriteBytes(PathOf(leftOver), "; cut off\r\n");
    ASSERT_TRUE(SetFileAttributesW(leftOver.c_str(), FILE_ATTRIBUTE_HIDDEN));
    WriteSettingInt64(Ini, "Format", 3);
    EXPECT_EQ(Content(), "; mine\r\nOutDevice=Speakers\r\nFormat=3\r\n");
    EXPECT_EQ(GetFileAttributesW(Ini.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(Folder.Names(), OnlyTheSettings);
}

TEST_F(SettingsSaveFault, AFailedFirstSaveLeavesNoFile) {
    for (const TFaultCase& c : CreateFaults) {
        SCOPED_TRACE(c.what);
        SaveFailing(c);
        EXPECT_EQ(Content(), std::nullopt);
        EXPECT_EQ(Folder.Names(), std::vector<std::u16string>{});

        WriteSettingInt64(Ini, "Format", 2);
        EXPECT_EQ(Content(), "Format=2\r\n");
        ASSERT_TRUE(DeleteFileW(Ini.c_str()));
    }
}

// Wine's ReplaceFile keeps the new file's own attributes where Windows gives
// it the old one's: the program makes the new file with them, so both keep
// them.
TEST_F(SettingsSaveFault, AHiddenFileStaysHiddenWhicheverAttributesTheReplaceKeeps) {
    for (const auto kept :
         {THostReplacedAttributes::Replaced, THostReplacedAttributes::Replacement}) {
        SCOPED_TRACE(kept == THostReplacedAttributes::Replaced ? "Windows' replace" : "Wine's");
        HostReplaceFileAttributes(kept);
        SetFileAttributesW(Ini.c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteBytes(PathOf(Ini), Before);
        ASSERT_TRUE(SetFileAttributesW(Ini.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
        WriteSettingInt64(Ini, "Format", 3);
        EXPECT_EQ(Content(), "; mine\r\nOutDevice=Speakers\r\nFormat=3\r\n");
        EXPECT_EQ(GetFileAttributesW(Ini.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
                  FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        EXPECT_EQ(Folder.Names(), OnlyTheSettings);
    }
}

} // namespace
