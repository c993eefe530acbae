#include "Form.h"

#include "Application.h"
#include "Button.h"
#include "ComboBox.h"
#include "Control.h"
#include "MessageFont.h"
#include "TextWidth.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// A single fixed border, and of the title-bar buttons only the close box.
constexpr DWORD FormStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
constexpr DWORD FormExStyle = WS_EX_CONTROLPARENT;

// Control identifiers start clear of IDOK and IDCANCEL, which the dialog keys
// send when they name no control.
constexpr int FirstControlId = 100;

// The window's own styles, which hold more than it was made with: the
// system adds some of its own (WS_EX_WINDOWEDGE to a captioned window).
DWORD StyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
}
DWORD ExStyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrA(window, GWL_EXSTYLE));
}

} // namespace

// ---- creation ---------------------------------------------------------------

TForm::TForm(const TFormLayout& layout) : layout_(layout), nextControlId_(FirstControlId) {
    TApplication& application = Application();
    CreateHandle(FormExStyle, layout_.Caption, FormStyle,
                 RECT{layout_.Left, layout_.Top, layout_.Left + layout_.ClientWidth,
                      layout_.Top + layout_.ClientHeight},
                 application.Handle());
    SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(application.Icon()));
    SendMessageA(Handle(), WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(application.SmallIcon()));
    ApplyDpi(WindowDpi(Handle()), nullptr);
}

TForm::~TForm() = default;

void TForm::Created() {
    Relayout();

    // Tab follows the order of the windows: tab stops first, by tab order.
    std::vector<TControl*> ordered = controls_;
    std::stable_sort(ordered.begin(), ordered.end(), [](TControl* a, TControl* b) {
        auto key = [](TControl* c) { return c->TabOrder() < 0 ? INT_MAX : c->TabOrder(); };
        return key(a) < key(b);
    });
    HWND previous = HWND_TOP;
    for (TControl* control : ordered) {
        SetWindowPos(control->Handle(), previous, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = control->Handle();
    }

    try {
        FormCreate();
    } catch (...) {
        ReportHandlerError();
    }
}

int TForm::AddControl(TControl& control) {
    controls_.push_back(&control);
    return nextControlId_++;
}

void TForm::RemoveControl(TControl& control) noexcept {
    std::erase(controls_, &control);
}

void TForm::Show() {
    ShowWindow(Handle(), SW_SHOW);
}

void TForm::Hide() {
    ShowWindow(Handle(), SW_HIDE);
}

bool TForm::Visible() const {
    return IsWindowVisible(Handle()) != FALSE;
}

void TForm::Close() {
    TCloseAction action = caHide;
    FormClose(action);
    if (action == caNone)
        return;
    if (TApplication::Current() && Application().MainForm() == this)
        Application().Terminate();
    else
        Hide();
}

int TForm::Left() const {
    return restored_.Of(Handle()).left;
}

int TForm::Top() const {
    return restored_.Of(Handle()).top;
}

void TForm::SetLeft(int left) {
    RECT rect = restored_.Of(Handle());
    rect.right += left - rect.left;
    rect.left = left;
    restored_.Set(Handle(), rect);
}

// ---- the window procedure ---------------------------------------------------

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SHOWWINDOW:
        // Shown by a call; not when it reappears together with its owner.
        if (wParam && lParam == 0)
            FormShow();
        break;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_ACTIVATE:
        Activated(LOWORD(wParam) != WA_INACTIVE, HIWORD(wParam) != 0);
        return 0;
    case WM_COMMAND:
        Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case DM_GETDEFID:
        if (TButton* button = DefaultButton())
            return MAKELRESULT(button->Id(), DC_HASDEFID);
        return 0;
    case WM_GETDPISCALEDSIZE:
        // Windows places the form at the new density from this size: the
        // size the form really takes, so that the place it suggests keeps it
        // on the monitor it moves to.
        if (SizeAt(static_cast<int>(wParam), *reinterpret_cast<SIZE*>(lParam)))
            return TRUE;
        break;
    case WM_DPICHANGED:
        ApplyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        FormDpiChanged();
        return 0;
    case WM_SIZE:
        // Restored, or given another frame.
        if (wParam == SIZE_RESTORED)
            FitClientArea();
        break;
    case WM_NCDESTROY:
        // The controls' windows went with this one.
        for (TControl* control : controls_)
            control->WindowGone();
        break;
    }
    return TWindow::WndProc(message, wParam, lParam);
}

// ---- applying a layout ------------------------------------------------------

// The form's frame is the system's for the window's own styles at the
// density, where the system can tell it; the form has no menu bar, so the
// frame does not depend on the client area's size.
TLayoutMetrics TForm::MetricsAt(int dpi) const {
    TLayoutMetrics metrics{dpi, TComboBox::ChromeAt(dpi), {}};
    RECT frame{0, 0, 0, 0};
    if (AdjustWindowRectForDpi(frame, StyleOf(Handle()), ExStyleOf(Handle()), dpi))
        metrics.Frame = TExtent{frame.right - frame.left, frame.bottom - frame.top};
    return metrics;
}

TLaidOutForm TForm::LayoutAt(int dpi, HFONT font) const {
    std::vector<TLayoutItem> items;
    items.reserve(controls_.size());
    for (const TControl* control : controls_)
        items.push_back(control->LayoutItem());
    return LayOut(layout_, items, TFontMeasure(font), MetricsAt(dpi));
}

TLaidOutForm TForm::PlaceControls() {
    TLaidOutForm laidOut = LayoutAt(dpi_, font_.get());
    for (std::size_t i = 0; i < controls_.size(); ++i)
        controls_[i]->Place(laidOut.Places[i], font_.get());
    client_ = SIZE{laidOut.Client.Width, laidOut.Client.Height};
    return laidOut;
}

// Sizes the window so that its client area is the one laid out, by as much
// as the frame the window has now makes it short or long. It runs again
// whenever the client area changes (WM_SIZE): where the system gives the
// window a new frame only after the form has sized itself, as it may after a
// move to another density, the next fit corrects it. A minimised form has no
// client area to fit: it is fitted once restored. A size the system refuses
// (wider than the screen allows) is left as the system makes it.
void TForm::FitClientArea() {
    if (!client_ || fitting_ || IsIconic(Handle()))
        return;
    RECT client{};
    GetClientRect(Handle(), &client);
    if (client.right == client_->cx && client.bottom == client_->cy)
        return;
    RECT window{};
    GetWindowRect(Handle(), &window);
    fitting_ = true;
    SetWindowPos(Handle(), nullptr, 0, 0, (window.right - window.left) + client_->cx - client.right,
                 (window.bottom - window.top) + client_->cy - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    fitting_ = false;
}

void TForm::Relayout() {
    PlaceControls();
    FitClientArea();
}

void TForm::ApplyDpi(int dpi, const RECT* suggested) {
    dpi_ = dpi;
    // The old font stays alive until the controls have the new one.
    const UniqueFont oldFont = std::exchange(font_, MakeMessageFont(layout_.FontHeight, dpi));
    const TLaidOutForm laidOut = PlaceControls();
    if (IsIconic(Handle())) {
        // A minimised window's rectangle is its minimised one: what changes
        // is the place restoring puts it, at the size the form takes at the
        // new density where the system can tell that frame, fitted again
        // once restored where it cannot.
        if (laidOut.Window) {
            RECT place = restored_.Of(Handle());
            place.right = place.left + laidOut.Window->Width;
            place.bottom = place.top + laidOut.Window->Height;
            restored_.Set(Handle(), place);
        }
        return;
    }
    // Where the system suggests, at the size it suggests, which is the
    // form's own answer to WM_GETDPISCALEDSIZE where Windows asked (10 1703
    // and later) and the old window scaled where it did not; then fitted, in
    // whatever frame the window has by now.
    if (suggested)
        SetWindowPos(Handle(), nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    else
        SetWindowPos(Handle(), nullptr, Scale(layout_.Left), Scale(layout_.Top), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    FitClientArea();
}

// The size the form takes at another density: laid out there in the font it
// will have there, in that density's frame for the window's own styles;
// false when the system cannot tell that frame (before Windows 10 1607,
// which never asks).
bool TForm::SizeAt(int dpi, SIZE& size) const {
    const UniqueFont font = MakeMessageFont(layout_.FontHeight, dpi);
    const TLaidOutForm laidOut = LayoutAt(dpi, font.get());
    if (!laidOut.Window)
        return false;
    size = SIZE{laidOut.Window->Width, laidOut.Window->Height};
    return true;
}
