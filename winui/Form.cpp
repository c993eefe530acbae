#include "Form.h"

#include "Application.h"
#include "Button.h"
#include "Control.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace {

// A single fixed border, and of the title-bar buttons only the close box.
constexpr DWORD FormStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
constexpr DWORD FormExStyle = WS_EX_CONTROLPARENT;

// Control identifiers start clear of IDOK and IDCANCEL, which the dialog keys
// send when they name no control.
constexpr int FirstControlId = 100;

// The stored layout asks for the framework's "Default" font, which is the
// system's default font for dialogs at the height the layout was made with.
// The face is the one the system uses for its own messages (Segoe UI on
// current Windows, Tahoma on older ones and under Wine), so the form looks
// like the rest of the system; the height stays the stored one, scaled, so
// the texts fit the stored sizes.
UniqueFont MakeDefaultFont(int height, int dpi) {
    LOGFONTA font{};
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        font = metrics.lfMessageFont;
    } else {
        font.lfCharSet = DEFAULT_CHARSET;
        std::strcpy(font.lfFaceName, "MS Shell Dlg 2");
    }
    font.lfHeight = ScaleToDpi(height, dpi);
    font.lfWidth = 0;
    font.lfWeight = FW_NORMAL;
    font.lfItalic = FALSE;
    font.lfUnderline = FALSE;
    font.lfStrikeOut = FALSE;
    return UniqueFont(CreateFontIndirectA(&font));
}

// Where a top-level window's restored place (its placement) is measured
// from, in screen coordinates. Windows measures it from the main monitor's
// work area, whose corner is the screen's only when no taskbar sits at its
// top or left; Wine measures it from the screen's corner whatever the work
// area. So it is read off a window made for the purpose, hidden, whose
// placement is where it is: a top-level popup like a form (a tool window's
// placement would be in screen coordinates on Windows too).
POINT PlacementOrigin() {
    UniqueWindow probe(CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                       GetModuleHandleA(nullptr), nullptr));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    RECT rect{};
    if (!probe || !GetWindowPlacement(probe.get(), &placement) ||
        !GetWindowRect(probe.get(), &rect))
        return POINT{0, 0};
    return POINT{rect.left - placement.rcNormalPosition.left,
                 rect.top - placement.rcNormalPosition.top};
}

} // namespace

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
    PlaceControls();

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

RECT TForm::BoundsRect() const {
    RECT rect{};
    if (IsIconic(Handle())) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        if (GetWindowPlacement(Handle(), &placement)) {
            const POINT origin = PlacementOrigin();
            rect = placement.rcNormalPosition;
            OffsetRect(&rect, origin.x, origin.y);
            return rect;
        }
    }
    GetWindowRect(Handle(), &rect);
    return rect;
}

int TForm::Left() const {
    return BoundsRect().left;
}

int TForm::Top() const {
    return BoundsRect().top;
}

void TForm::SetLeft(int left) {
    if (!IsIconic(Handle())) {
        SetWindowPos(Handle(), nullptr, left, Top(), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(Handle(), &placement))
        return;
    OffsetRect(&placement.rcNormalPosition, left - Left(), 0);
    // Minimised it stays, and hidden or shown as it was.
    placement.flags = 0;
    placement.showCmd = Visible() ? SW_SHOWMINNOACTIVE : SW_HIDE;
    SetWindowPlacement(Handle(), &placement);
}

void TForm::ApplyDpi(int dpi, const RECT* suggested) {
    dpi_ = dpi;
    // The old font stays alive until the controls have the new one.
    UniqueFont oldFont = std::exchange(font_, MakeDefaultFont(layout_.FontHeight, dpi));
    // The frame is measured on the window itself, which the system has already
    // given the new density's frame.
    RECT window{};
    RECT client{};
    GetWindowRect(Handle(), &window);
    GetClientRect(Handle(), &client);
    const int frameWidth = (window.right - window.left) - client.right;
    const int frameHeight = (window.bottom - window.top) - client.bottom;
    const int x = suggested ? suggested->left : Scale(layout_.Left);
    const int y = suggested ? suggested->top : Scale(layout_.Top);
    SetWindowPos(Handle(), nullptr, x, y, Scale(layout_.ClientWidth) + frameWidth,
                 Scale(layout_.ClientHeight) + frameHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceControls();
}

// Texts in a wider face than the layout was made with must not be cut.
// Labels, lists and buttons grow for them; when a label would reach past the
// form's left edge, every control moves right just that far, and the form
// widens for whatever then reaches past its right margin. Wherever the texts
// fit, the stored layout is kept, and nothing becomes narrower than stored.
void TForm::PlaceControls() {
    if (controls_.empty())
        return;
    ShiftForTexts();
    // Placed twice: a list measures its frame and button on its own window,
    // which needs the form's font and density first.
    for (TControl* control : controls_)
        control->Place();
    for (TControl* control : controls_)
        control->Place();

    const int width = ClientWidthForTexts();
    // A minimised form has no client area to measure; its texts are set up
    // while it is shown or hidden, never while minimised.
    if (IsIconic(Handle()))
        return;
    RECT client{};
    GetClientRect(Handle(), &client);
    if (width != client.right) {
        RECT window{};
        GetWindowRect(Handle(), &window);
        SetWindowPos(Handle(), nullptr, 0, 0, (window.right - window.left) - client.right + width,
                     window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Sets shift_ to how far right the controls must move so that none reaches
// past the form's left edge, at the form's density and font. The controls'
// places are measured unshifted for it.
void TForm::ShiftForTexts() {
    shift_ = 0;
    int shift = 0;
    for (TControl* control : controls_)
        shift = std::max(shift, -static_cast<int>(control->PlacedRect().left));
    shift_ = shift;
}

// The client width that keeps the stored right margin beyond every control
// where it is placed now (moved right by shift_), and is never narrower than
// stored.
int TForm::ClientWidthForTexts() const {
    int designRight = 0;
    int right = 0;
    for (const TControl* control : controls_) {
        designRight = std::max(designRight, control->Bounds().Left + control->Bounds().Width);
        right = std::max(right, static_cast<int>(control->PlacedRect().right));
    }
    return std::max(Scale(layout_.ClientWidth) + shift_,
                    right + Scale(layout_.ClientWidth) - Scale(designRight));
}

// The size the form takes at another density, as ApplyDpi will make it: the
// stored client area scaled, widened for the texts in the font it will have
// there, in the frame of that density. Nothing is moved or changed. False
// when the system cannot tell that frame (before Windows 10 1607, which never
// asks).
bool TForm::WindowSizeAt(int dpi, SIZE& size) {
    const int savedDpi = std::exchange(dpi_, dpi);
    const int savedShift = shift_;
    UniqueFont savedFont = std::exchange(font_, MakeDefaultFont(layout_.FontHeight, dpi));
    int width = Scale(layout_.ClientWidth);
    if (!controls_.empty()) {
        ShiftForTexts();
        width = ClientWidthForTexts();
    }
    RECT rect{0, 0, width, Scale(layout_.ClientHeight)};
    font_ = std::move(savedFont);
    dpi_ = savedDpi;
    shift_ = savedShift;

    if (!AdjustWindowRectForDpi(rect, FormStyle, FormExStyle, dpi))
        return false;
    size = SIZE{rect.right - rect.left, rect.bottom - rect.top};
    return true;
}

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
        Activated(LOWORD(wParam) != WA_INACTIVE);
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
        if (WindowSizeAt(static_cast<int>(wParam), *reinterpret_cast<SIZE*>(lParam)))
            return TRUE;
        break;
    case WM_DPICHANGED:
        ApplyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        FormDpiChanged();
        return 0;
    case WM_NCDESTROY:
        // The controls' windows went with this one.
        for (TControl* control : controls_)
            control->WindowGone();
        break;
    }
    return TWindow::WndProc(message, wParam, lParam);
}

void TForm::Command(WORD id, WORD code, HWND control) {
    if (control) {
        if (auto* owner = dynamic_cast<TControl*>(FromHandle(control)))
            owner->Notify(code);
        return;
    }
    // The dialog keys name no control when there is none with the key's own
    // identifier: Esc always, Enter when no default button answered.
    if (id == IDCANCEL) {
        if (TButton* button = CancelButton())
            button->Click();
    } else if (id == IDOK) {
        if (TButton* button = DefaultButton())
            button->Click();
    }
}

void TForm::Activated(bool active) {
    if (!active) {
        HWND focus = GetFocus();
        if (focus && IsChild(Handle(), focus))
            lastFocus_ = focus;
        return;
    }
    HWND target = lastFocus_ && IsChild(Handle(), lastFocus_)
                      ? lastFocus_
                      : GetNextDlgTabItem(Handle(), nullptr, FALSE);
    if (target)
        SetFocus(target);
}

void TForm::FocusChanged(TControl& focused) {
    // As in a dialog, a focused button is the one Enter presses; elsewhere
    // the default button is.
    TButton* pressedByEnter = dynamic_cast<TButton*>(&focused);
    if (!pressedByEnter)
        pressedByEnter = DefaultButton();
    for (TControl* control : controls_) {
        if (auto* button = dynamic_cast<TButton*>(control))
            button->ShowAsDefault(button == pressedByEnter);
    }
}

TButton* TForm::DefaultButton() const {
    for (TControl* control : controls_) {
        if (auto* button = dynamic_cast<TButton*>(control); button && button->Default())
            return button;
    }
    return nullptr;
}

TButton* TForm::CancelButton() const {
    for (TControl* control : controls_) {
        if (auto* button = dynamic_cast<TButton*>(control); button && button->Cancel())
            return button;
    }
    return nullptr;
}
