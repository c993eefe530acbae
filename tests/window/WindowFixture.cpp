#include "WindowFixture.h"

#include "TempFolder.h"

#include <filesystem>

namespace {

// The test's own way to its file name, not the program's: far more room than
// the temporary folder's path needs.
void DrainMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

} // namespace

WideString WindowTest::SettingsPath() {
    return SettingsFileFor(OwnPath());
}

void WindowTest::WriteSettings(const std::optional<std::string>& bytes) {
    std::error_code ignored;
    std::filesystem::remove(PathOf(SettingsPath()), ignored);
    if (bytes)
        WriteBytes(SettingsPath(), *bytes);
}

std::optional<std::string> WindowTest::Settings() {
    if (!std::filesystem::exists(PathOf(SettingsPath())))
        return std::nullopt;
    return ReadBytes(SettingsPath());
}

void WindowTest::Create() {
    Destroy();
    SettingsFileName.clear();
    SavedOutDevice.clear();
    FormatIndex = 0;
    ExitRequested = false;
    FirstShow = true;
    app.emplace("Ostrelle", IDI_OSTRELLE);
    form = &app->CreateForm<TForm1>();
}

void WindowTest::Start() {
    // The loop ends at the quit request once everything posted before it,
    // and everything the first show posts, has been handled.
    PostQuitMessage(0);
    app->Run();
    app->ProcessMessages();
}

void WindowTest::CreateAndStart() {
    Create();
    Start();
}

void WindowTest::Destroy() {
    form = nullptr;
    app.reset();
    // A quit request or message left behind must not reach the next window.
    DrainMessages();
}

void WindowTest::ClickTray() {
    PostMessageA(form->TrayIcon1.WindowHandle(), TrayCallbackMessage, 0, WM_LBUTTONUP);
    app->ProcessMessages();
}

void WindowTest::SettleDisplay() {
    POINT pointer{};
    GetCursorPos(&pointer);
    app->ProcessMessages();
}

void WindowTest::Press(WPARAM key) {
    HWND target = GetFocus() ? GetFocus() : form->Handle();
    PostMessageA(target, WM_KEYDOWN, key, 1);
    PostMessageA(target, WM_KEYUP, key, 0xC0000001);
    app->ProcessMessages();
}

void WindowTest::Focus(HWND control) {
    SetFocus(control);
    app->ProcessMessages();
}

bool WindowTest::QuitRequested() {
    app->ProcessMessages();
    MSG message;
    return PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

int WindowTest::DeviceItem(const std::string& name) const {
    const auto items = form->Edit1.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

int Scaled(int designPixels) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return MulDiv(designPixels, dpi, 96);
}

std::string TextOf(HWND window) {
    char text[128] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}
