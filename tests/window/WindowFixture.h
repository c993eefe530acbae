// The settings window made as the program makes it, over a settings file the
// test writes first, with the handlers reached the way the system reaches
// them: the shell's message for a tray click, keys through the message loop.
#pragma once

#include "Application.h"
#include "ProgramPath.h"
#include "Unit1.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

class WindowTest : public ::testing::Test {
protected:
    void TearDown() override { Destroy(); }

    // The settings file of the running program.
    static WideString SettingsPath();
    // Replaces the settings file with these bytes; nullopt removes it.
    static void WriteSettings(const std::optional<std::string>& bytes);
    // The settings file's bytes; nullopt when there is none.
    static std::optional<std::string> Settings();

    // A new program start: the unit's state as at load, the application
    // object, and the window (its FormCreate runs).
    void Create();
    // Runs the message loop as the program does until nothing is left to
    // handle: the window's first show happens there.
    void Start();
    // Create and Start.
    void CreateAndStart();
    void Destroy();

    // The shell's message for a left click on the tray icon.
    void ClickTray();
    // Handles what the display did about the window so far. Under Wine the
    // display reports a hide or a minimise a moment later, and a report of the
    // window losing the focus that comes after the window was shown again
    // hands the foreground to the desktop. A question the display must answer
    // (where the pointer is) brings every earlier report in first.
    void SettleDisplay();
    // A key as the keyboard delivers it: to the focused window, through the
    // application's message loop.
    void Press(WPARAM key);
    void Focus(HWND control);

    // Whether the message loop has been told to end; takes the request.
    bool QuitRequested();

    // The item of the device list with this text; -1 when not listed.
    int DeviceItem(const std::string& name) const;

    std::optional<TApplication> app;
    TForm1* form = nullptr;
};

// The window's position at the screen's density.
int Scaled(int designPixels);

// A window's text: a caption, a label's text.
std::string TextOf(HWND window);
