// TForm1: the program's only window. It is the settings window, it owns the
// tray icon and the pump timer, and its handlers run the program's life: at
// creation it lists the playback devices and reads the settings; at its first
// show it retreats to the notification area and starts the relay; later the
// tray icon shows it, "Cancel" or the close box hide it, and "&Save and Exit"
// or the tray menu's "E&xit" end the program. Settings saved here take effect
// at the next start; the running relay is never reconfigured.
#pragma once

#include "AudioFormats.h"
#include "Button.h"
#include "ComboBox.h"
#include "Form.h"
#include "HiResTim.h"
#include "Label.h"
#include "Menu.h"
#include "TrayIcon.h"
#include "WideText.h"

#include <string>

// How far left of its designed position the window starts, out of sight.
inline constexpr int OffscreenShift = 10000;

// The unit's state, touched only on the user-interface thread.
extern WideString SettingsFileName;
extern std::string SavedOutDevice;
extern int FormatIndex;
extern bool ExitRequested;
extern bool FirstShow;

class TForm1 : public TForm {
public:
    TForm1();

    TLabel Label1;
    TComboBox Edit1;
    TLabel Label2;
    TComboBox Edit2;
    TButton Button2;
    TButton Button3;
    TTrayIcon TrayIcon1;
    TPopupMenu PopupMenu1;
    TMenuItem& Exit1;
    THiResTimer Timer1;

    void Button2Click(void* sender);
    void Button3Click(void* sender);
    void Exit1Click(void* sender);
    void TrayIcon1Click(void* sender);
    static void Timer1Timer(void* sender);

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction& action) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void LoadTrayIcon();
    void WMEndSession(WPARAM ending, LPARAM reasons);
};
