// What the window reads from and writes to its settings file: the device
// list from the wave interface, the saved format within the table's rows,
// and exactly the two entries "&Save and Exit" writes.
#include "WindowFixture.h"

#include "mWavInOut.h"

#include "MessageBoxWatch.h"

#include <algorithm>
#include <cwchar>

namespace {

using Bytes = std::optional<std::string>;

// The playback devices as the wave interface lists them, in number order,
// each name turned into 8-bit text by a plain conversion of the test's own,
// not the product's: the rig's names are ASCII, which every code page
// carries unchanged.
std::vector<std::string> WaveOutNames() {
    std::vector<std::string> names;
    for (UINT id = 0; id < waveOutGetNumDevs(); ++id) {
        WAVEOUTCAPSW caps{};
        if (waveOutGetDevCapsW(id, &caps, sizeof caps) != MMSYSERR_NOERROR)
            continue;
        const int length = static_cast<int>(wcsnlen(caps.szPname, MAXPNAMELEN));
        std::string name(static_cast<std::size_t>(length) * 4, '\0');
        const int bytes = WideCharToMultiByte(CP_ACP, 0, caps.szPname, length, name.data(),
                                              static_cast<int>(name.size()), nullptr, nullptr);
        name.resize(static_cast<std::size_t>(bytes > 0 ? bytes : 0));
        names.push_back(name);
    }
    return names;
}

// The rig's sound server's devices, as it tells its programs.
std::vector<std::string> RigSinks() {
    char sinks[256] = {};
    GetEnvironmentVariableA("RIG_SINKS", sinks, sizeof sinks);
    std::vector<std::string> names;
    std::string rest = sinks;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        names.push_back(rest.substr(0, comma));
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
    return names;
}

TEST_F(WindowTest, ListsThePlaybackDevicesOfTheWaveInterfaceInDeviceOrder) {
    WriteSettings(std::nullopt);
    CreateAndStart();
    const auto listed = form->Edit1.Items();
    EXPECT_EQ(listed, WaveOutNames());
    const auto sinks = RigSinks();
    ASSERT_FALSE(sinks.empty()) << "not run inside the rig";
    for (const std::string& sink : sinks)
        EXPECT_NE(std::find(listed.begin(), listed.end(), sink), listed.end()) << sink;
    EXPECT_EQ(form->Edit2.Items(),
              (std::vector<std::string>{"1Chanel,22050Hz,16bits", "2Chanel,22050Hz,16bits",
                                        "1Chanel,44100Hz,16bits", "2Chanel,44100Hz,16bits"}));
}

TEST_F(WindowTest, TheSettingsFileIsTheProgramsPathWithIni) {
    WriteSettings(std::nullopt);
    Create();
    EXPECT_EQ(SettingsFileName, SettingsPath());
    EXPECT_TRUE(SettingsFileName.ends_with(L".ini"));
    EXPECT_EQ(SettingsFileFor(L"C:\\Tools\\ostrelle.exe"), L"C:\\Tools\\ostrelle.ini");
    EXPECT_EQ(SettingsFileFor(L"C:\\My.Tools\\ostrelle"), L"C:\\My.Tools\\ostrelle.ini");
    EXPECT_EQ(SettingsFileFor(L"C:\\Tools\\ostrelle.new.exe"), L"C:\\Tools\\ostrelle.new.ini");
}

struct TReadCase {
    const char* file; // nullptr: no settings file
    int format;       // the row read and selected
    const char* device;
};

const TReadCase ReadCases[] = {
    {nullptr, 0, ""},
    {"", 0, ""},
    {"Format=3\r\n", 3, ""},
    {"format=2", 2, ""},
    {"\"Format\"=dword:00000003\r\n", 3, ""},
    {"Format=dword:00000002\r\n", 2, ""},
    {"Format=7\r\n", 0, ""},
    {"Format=-1\r\n", 0, ""},
    {"Format=4\r\n", 0, ""},
    {"Format=dword:00000009\r\n", 0, ""},
    {"Format=two\r\n", 0, ""},
    // Only the low 32 bits of the stored number count: 2^32 + 2 is row 2.
    {"Format=4294967298\r\n", 2, ""},
    {"OutDevice=Nowhere\r\nFormat=1\r\n", 1, "Nowhere"},
};

TEST_F(WindowTest, ReadsTheSavedFormatAsARowOfTheTableAndSelectsIt) {
    for (const TReadCase& c : ReadCases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        WriteSettings(c.file ? Bytes(c.file) : std::nullopt);
        CreateAndStart();
        EXPECT_EQ(FormatIndex, c.format);
        EXPECT_EQ(form->Edit2.ItemIndex(), c.format);
        EXPECT_EQ(SavedOutDevice, c.device);
        // None of these names a listed device: nothing is selected and the
        // relay is not started.
        EXPECT_EQ(form->Edit1.ItemIndex(), -1);
        EXPECT_EQ(WaveOutState.load(), stClosed);
        EXPECT_EQ(WaveIn.State.load(), stClosed);
    }
}

struct TSaveCase {
    const char* name;
    const char* before; // nullptr: no settings file
    const char* device; // chosen in the device list; empty: none
    int format;         // chosen in the format list
    const char* after;
};

const TSaveCase SaveCases[] = {
    {"first save", nullptr, "Cable_Out", 2, "OutDevice=Cable_Out\r\nFormat=2\r\n"},
    {"no device chosen removes the entry", "OutDevice=Nowhere\r\nFormat=3\r\n", "", 3,
     "Format=3\r\n"},
    {"no device and no file", nullptr, "", 0, "Format=0\r\n"},
    {"other lines stay, in order, and the names are spelt anew",
     "; kept\r\nformat=1\r\n\r\noutdevice=Gone", "Speakers", 0,
     "; kept\r\nFormat=0\r\n\r\nOutDevice=Speakers\r\n"},
};

TEST_F(WindowTest, SaveAndExitWritesTheTwoEntriesAndEndsTheProgram) {
    for (const TSaveCase& c : SaveCases) {
        SCOPED_TRACE(c.name);
        WriteSettings(c.before ? Bytes(c.before) : std::nullopt);
        CreateAndStart();
        ClickTray();
        const int device = *c.device ? DeviceItem(c.device) : -1;
        ASSERT_TRUE(!*c.device || device >= 0) << c.device << " is not listed";
        form->Edit1.SetItemIndex(device);
        form->Edit2.SetItemIndex(c.format);

        form->Button2.Click();

        EXPECT_EQ(Settings(), Bytes(c.after));
        EXPECT_EQ(SavedOutDevice, c.device);
        EXPECT_EQ(FormatIndex, c.format);
        EXPECT_TRUE(ExitRequested);
        EXPECT_FALSE(form->Visible());
        EXPECT_FALSE(form->Timer1.Enabled());
        EXPECT_TRUE(QuitRequested());
    }
}

TEST_F(WindowTest, CancelSavesNothingAndKeepsTheChoicesForALaterSave) {
    const std::string before = "OutDevice=Nowhere\r\nFormat=1\r\n";
    WriteSettings(before);
    CreateAndStart();
    ClickTray();
    form->Edit1.SetItemIndex(DeviceItem("Speakers"));
    form->Edit2.SetItemIndex(3);

    form->Button3.Click();

    EXPECT_EQ(Settings(), Bytes(before));
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(ExitRequested);
    EXPECT_FALSE(QuitRequested());
    EXPECT_EQ(SavedOutDevice, "Nowhere");
    EXPECT_EQ(FormatIndex, 1);

    // Shown again: the choices are still there, and the first show's
    // selection is not made again.
    ClickTray();
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->Edit1.Text(), "Speakers");
    EXPECT_EQ(form->Edit2.ItemIndex(), 3);
    EXPECT_EQ(WaveOutState.load(), stClosed) << "a device chosen is opened before a new start";

    // Saving now stores what was chosen before "Cancel".
    form->Button2.Click();
    EXPECT_EQ(Settings(), Bytes("OutDevice=Speakers\r\nFormat=3\r\n"));
}

TEST_F(WindowTest, AFailedSaveIsReportedAndTheProgramGoesOn) {
    // A folder where the settings file should be: reading finds nothing,
    // writing fails.
    WriteSettings(std::nullopt);
    ASSERT_TRUE(CreateDirectoryW(SettingsPath().c_str(), nullptr));
    CreateAndStart();
    ClickTray();
    form->Edit2.SetItemIndex(2);

    TMessageBoxWatch watch;
    ASSERT_TRUE(watch.Hooked());
    // Pressed as a user presses it, so the error reaches the framework.
    PostMessageA(form->Button2.Handle(), BM_CLICK, 0, 0);
    app->ProcessMessages();

    ASSERT_EQ(watch.Seen.size(), 1u);
    EXPECT_EQ(watch.Seen[0].caption, "Ostrelle");
    EXPECT_TRUE(form->Visible());
    EXPECT_FALSE(ExitRequested);
    EXPECT_FALSE(QuitRequested());
    EXPECT_TRUE(form->TrayIcon1.Active());
    RemoveDirectoryW(SettingsPath().c_str());
}

} // namespace
