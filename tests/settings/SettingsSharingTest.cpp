// Share modes: another program's open handle decides whether the settings
// can be loaded or saved meanwhile (on the host, the file stand-in's model of
// them).
#include "SettingsFile.h"

#include "FileError.h"
#include "TempFolder.h"
#include "UniqueHandle.h"
#include "WinApi.h"

#include <gtest/gtest.h>

namespace {

class TOtherHandle {
public:
    TOtherHandle(const WideString& fileName, DWORD access, DWORD share) {
        const HANDLE file = CreateFileW(fileName.c_str(), access, share, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        // CreateFileW fails with INVALID_HANDLE_VALUE, not null.
        if (file != INVALID_HANDLE_VALUE)
            handle_.reset(file);
    }
    bool IsOpen() const { return handle_ != nullptr; }

private:
    UniqueHandle handle_;
};

class SettingsSharing : public testing::Test {
protected:
    void SetUp() override { WriteBytes(Ini, "Format=2\r\n"); }
    TTempFolder Folder;
    const WideString Ini = Folder.File(u"settings.ini");
};

TEST_F(SettingsSharing, AFileOpenForWritingElsewhereCannotBeLoaded) {
    const TOtherHandle writer(Ini, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer.IsOpen());
    try {
        ReadSettingStr(Ini, "Format");
        FAIL() << "the file was loaded";
    } catch (const EFileError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("\"" + Utf8Text(Ini) + "\""), std::string::npos) << message;
    }
    EXPECT_THROW(ReadSettingInt64(Ini, "Format", 0), EFileError);
    EXPECT_THROW(WriteSettingInt64(Ini, "Format", 3), EFileError);
}

TEST_F(SettingsSharing, AFileOpenForReadingElsewhereCanBeLoaded) {
    const TOtherHandle reader(Ini, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(ReadSettingInt64(Ini, "Format", 0), 2);
}

TEST_F(SettingsSharing, AFileBeingReadElsewhereCannotBeReplaced) {
    {
        const TOtherHandle reader(Ini, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(reader.IsOpen());
        EXPECT_THROW(WriteSettingInt64(Ini, "Format", 3), EFileError);
    }
    EXPECT_EQ(ReadBytes(Ini), "Format=2\r\n");
}

} // namespace
