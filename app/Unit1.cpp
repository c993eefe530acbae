#include "Unit1.h"

#include "DeviceList.h"
#include "Form1Layout.h"
#include "Icon.h"
#include "Pump.h"
#include "Relay.h"
#include "SettingsFile.h"
#include "WorkArea.h"
#include "resource.h"

#include "Application.h"

std::string SettingsFileName;
std::string SavedOutDevice;
int FormatIndex = 0;
bool ExitRequested = false;
bool FirstShow = true;

namespace {

std::string ProgramPath() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace

std::string SettingsFileFor(const std::string& programPath) {
    const auto name = programPath.find_last_of("\\/:");
    const auto dot = programPath.rfind('.');
    const bool hasExtension = dot != std::string::npos && (name == std::string::npos || dot > name);
    return (hasExtension ? programPath.substr(0, dot) : programPath) + ".ini";
}

TForm1::TForm1()
    : TForm(Form1Layout.Form1), Label1(*this, Form1Layout.Label1), Edit1(*this, Form1Layout.Edit1),
      Label2(*this, Form1Layout.Label2), Edit2(*this, Form1Layout.Edit2),
      Button2(*this, Form1Layout.Button2), Button3(*this, Form1Layout.Button3),
      Exit1(PopupMenu1.Add(Form1Layout.Exit1)) {
    for (const TAudioFormat& format : AudioFormats)
        Edit2.AddItem(format.Text);

    LoadTrayIcon();
    TrayIcon1.OnClick = [this](void* sender) { TrayIcon1Click(sender); };
    TrayIcon1.PopupMenu = &PopupMenu1;
    Exit1.OnClick = [this](void* sender) { Exit1Click(sender); };
    Button2.OnClick = [this](void* sender) { Button2Click(sender); };
    Button3.OnClick = [this](void* sender) { Button3Click(sender); };

    SetUpPumpTimer(Timer1, &TForm1::Timer1Timer);
}

// The shell shows the icon at the small-icon size of the screen's density;
// the picture of that size stays sharp where a stretched 16 x 16 one would
// blur.
void TForm1::LoadTrayIcon() {
    TIcon picture;
    if (picture.LoadFromResource(GetModuleHandleA(nullptr), IDI_OSTRELLE, SmallIconSize(Dpi())))
        TrayIcon1.SetIcon(picture);
}

void TForm1::FormDpiChanged() {
    LoadTrayIcon();
}

void TForm1::FormCreate() {
    // Out of sight and hidden: the first show only starts the program's work.
    SetLeft(Left() - OffscreenShift);
    ShowWindowAsync(Handle(), SW_HIDE);

    for (const std::string& name : PlaybackDeviceList())
        Edit1.AddItem(name);

    SettingsFileName = SettingsFileFor(ProgramPath());
    Edit1.SetItemIndex(-1);
    SavedOutDevice = ReadSettingStr(SettingsFileName, "OutDevice");
    FormatIndex = static_cast<int>(ReadSettingInt64(SettingsFileName, "Format", 0));
    if (FormatIndex < 0 || FormatIndex >= static_cast<int>(AudioFormats.size()))
        FormatIndex = 0;
}

void TForm1::FormShow() {
    if (!FirstShow)
        return;
    FirstShow = false;
    ShowWindow(Application().Handle(), SW_HIDE);
    TrayIcon1.SetActive(true);
    Timer1.SetEnabled(true);
    if (!SavedOutDevice.empty()) {
        const int found = Edit1.FindExact(SavedOutDevice);
        if (found >= 0)
            Edit1.SetItemIndex(found);
    }
    Edit2.SetItemIndex(FormatIndex);
    if (Edit1.ItemIndex() >= 0)
        StartRelay(Edit1.Text(), FormatIndex);
}

void TForm1::TrayIcon1Click(void*) {
    ShowWindow(Handle(), SW_SHOW);
    // The first click brings the window from where FormCreate put it, out of
    // sight left of its designed place. A window with a negative left edge
    // that is on a monitor (one left of the main one, or dragged a little
    // past an edge) was put there by the user and is not sent away.
    if (Left() < 0 && !IsOnAMonitor(Handle()))
        SetLeft(Left() + OffscreenShift);
    // Whatever the density and the screen, its buttons can be seen and reached.
    KeepInsideWorkArea(Handle());
    // A window opened from the tray comes to the front with the keyboard.
    SetForegroundWindow(Handle());
}

void TForm1::Button2Click(void*) {
    SavedOutDevice = Edit1.Text();
    WriteSettingStr(SettingsFileName, "OutDevice", SavedOutDevice);
    FormatIndex = Edit2.ItemIndex();
    WriteSettingInt64(SettingsFileName, "Format", FormatIndex);
    Hide();
    ExitRequested = true;
    Close();
}

void TForm1::Button3Click(void*) {
    Hide();
}

void TForm1::Exit1Click(void*) {
    ExitRequested = true;
    Close();
}

void TForm1::FormClose(TCloseAction& action) {
    if (ExitRequested) {
        StopRelay(Timer1);
        return;
    }
    action = caNone;
    Hide();
}

void TForm1::Timer1Timer(void*) {
    RunPump();
}
