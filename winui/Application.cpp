#include "Application.h"

#include "WideText.h"

#include <commctrl.h>

#include <exception>
#include <stdexcept>

namespace {

UniqueIcon LoadProgramIcon(WORD id, int sizeMetric) {
    if (id == 0)
        return nullptr;
    const int size = GetSystemMetrics(sizeMetric);
    return UniqueIcon(static_cast<HICON>(
        LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0)));
}

} // namespace

TApplication::TApplication(std::string title, WORD iconId)
    : title_(std::move(title)), icon_(LoadProgramIcon(iconId, SM_CXICON)),
      smallIcon_(LoadProgramIcon(iconId, SM_CXSMICON)) {
    if (current_)
        throw std::logic_error("There is already an application object");

    // Loads the common controls, so the controls get the program's visual style.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    // A popup without a sizing border keeps the empty size it is given.
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
    CreateHandle(0, title_.c_str(),
                 WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                 RECT{x, y, x, y}, nullptr);
    SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Icon()));
    SendMessageA(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(SmallIcon()));
    current_ = this;
    SetErrorReport(&TApplication::HandleException);
}

TApplication::~TApplication() {
    // The forms go first: their windows are owned by this one.
    mainForm_ = nullptr;
    while (!forms_.empty())
        forms_.pop_back();
    SetErrorReport(nullptr);
    current_ = nullptr;
}

TApplication& Application() {
    if (!TApplication::Current())
        throw std::logic_error("There is no application object");
    return *TApplication::Current();
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
    TForm& adopted = *form;
    forms_.push_back(std::move(form));
    if (!mainForm_)
        mainForm_ = &adopted;
    adopted.Created();
}

void TApplication::Run() {
    if (mainForm_) {
        ShowWindow(Handle(), SW_SHOWNOACTIVATE);
        mainForm_->Show();
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchOne(message);
}

void TApplication::ProcessMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Not ours to take: the loop of Run must still see it.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        DispatchOne(message);
    }
}

void TApplication::Terminate() {
    PostQuitMessage(0);
}

void TApplication::DispatchOne(MSG& message) {
    // The keys of dialog navigation (Tab, Enter, Esc, mnemonics) are handled
    // for the form the message is going to.
    if (message.hwnd) {
        HWND root = GetAncestor(message.hwnd, GA_ROOT);
        if (dynamic_cast<TForm*>(FromHandle(root)) && IsDialogMessageA(root, &message))
            return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

// An error's text is UTF-8, so that it can name what it is about as it is (a
// file in a folder the code page cannot spell): it is shown in wide text.
// The caption is the form's title, code-page text like every caption, read
// as UTF-8 here: the same for the program's ASCII title.
void TApplication::HandleException() noexcept {
    const char* text = "An unexpected error occurred";
    try {
        throw;
    } catch (const std::exception& error) {
        text = error.what();
    } catch (...) {
    }
    try {
        const WideString caption = WideFromUtf8(current_ ? current_->Title() : std::string());
        MessageBoxW(GetActiveWindow(), WideFromUtf8(text).c_str(), caption.c_str(),
                    MB_OK | MB_ICONSTOP);
    } catch (...) {
        // No memory left for the texts: nothing can be shown.
    }
}

LRESULT TApplication::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // "Close" on the taskbar button's menu closes the main form.
    if (message == WM_CLOSE) {
        if (mainForm_)
            mainForm_->Close();
        return 0;
    }
    return TWindow::WndProc(message, wParam, lParam);
}
