#include "Unit1.h"

#include "DeviceList.h"
#include "Form1Layout.h"
#include "Icon.h"
#include "ProgramPath.h"
#include "Pump.h"
#include "Relay.h"
#include "SettingsFile.h"
#include "WorkArea.h"
#include "resource.h"

#include "Application.h"

WideString SettingsFileName;
std::string SavedOutDevice;
int FormatIndex = 0;
bool ExitRequested = false;
bool FirstShow = true;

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

// The notification area draws its icons at the small-icon size of the
// system's density, wherever the hidden window sits; the picture of that size
// stays sharp where a stretched 16 x 16 one would blur.
void TForm1::LoadTrayIcon() {
    TIcon picture;
    if (picture.LoadFromResource(GetModuleHandleA(nullptr), IDI_OSTRELLE,
                                 SmallIconSize(SystemDpi())))
        TrayIcon1.SetIcon(picture);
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
    if (!SavedOutDevice.empty()) {
        const int found = Edit1.FindExact(SavedOutDevice);
        if (found >= 0)
            Edit1.SetItemIndex(found);
    }
    Edit2.SetItemIndex(FormatIndex);
    if (Edit1.ItemIndex() >= 0)
        StartRelay(Timer1, Edit1.Text(), FormatIndex);
}

void TForm1::TrayIcon1Click(void*) {
    // The first click brings the window from where FormCreate put it, out of
    // sight left of its designed place. A window with a negative left edge
    // that is on a monitor (one left of the main one, or dragged a little
    // past an edge) was put there by the user and is not sent away. For a
    // minimised window this is the place it is restored to.
    if (Left() < 0 && !IsOnAMonitor(Handle()))
        SetLeft(Left() + OffscreenShift);
    // Shown as it is, a minimised window would stay minimised.
    ShowWindow(Handle(), IsIconic(Handle()) ? SW_RESTORE : SW_SHOW);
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

LRESULT TForm1::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENDSESSION)
        WMEndSession(wParam, lParam);
    return TForm::WndProc(message, wParam, lParam);
}

// An installer or updater that must replace a file the program holds asks
// it, through the Restart Manager, to end (ENDSESSION_CLOSEAPP): the program
// ends as by "E&xit", its relay stopped. The question before it,
// WM_QUERYENDSESSION, is answered yes by the default procedure, as the
// Restart Manager's guidelines ask: a program ends on WM_ENDSESSION, not
// before. At a sign-out or a shutdown the session ends for everything, and
// the system ends the program once this message is answered.
void TForm1::WMEndSession(WPARAM ending, LPARAM reasons) {
    if (ending != FALSE && (reasons & ENDSESSION_CLOSEAPP) != 0)
        Exit1Click(this);
}

void TForm1::Timer1Timer(void*) {
    RunPump();
}
