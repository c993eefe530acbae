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
// from, in screen coordinates. Windows documents the placement of a
// top-level window that is not a tool window in workspace coordinates,
// which take into account the taskbar and the bars docked on the monitor
// that holds the restored place: they differ from the screen's where such
// a bar sits at that monitor's top or left. Wine 8 measures it from the
// screen's corner whatever the work area. So it is read off a window made
// for the purpose, hidden, on the form's monitor (MonitorFromWindow takes a
// minimised window's place before it was minimised), whose placement is
// where it is: a top-level popup like a form.
POINT PlacementOrigin(HWND form) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromWindow(form, MONITOR_DEFAULTTONEAREST), &monitor))
        return POINT{0, 0};
    UniqueWindow probe(CreateWindowExA(0, "STATIC", "", WS_POPUP, monitor.rcWork.left,
                                       monitor.rcWork.top, 1, 1, nullptr, nullptr,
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

// The window's own styles, which hold more than it was made with: the
// system adds some of its own (WS_EX_WINDOWEDGE to a captioned window).
DWORD StyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
}
DWORD ExStyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrA(window, GWL_EXSTYLE));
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
            const POINT origin = PlacementOrigin(Handle());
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
    SetMinimisedPlacement(placement);
}

// Minimised it stays, and hidden or shown as it was.
void TForm::SetMinimisedPlacement(WINDOWPLACEMENT& placement) {
    placement.flags = 0;
    placement.showCmd = Visible() ? SW_SHOWMINNOACTIVE : SW_HIDE;
    SetWindowPlacement(Handle(), &placement);
}

void TForm::ApplyDpi(int dpi, const RECT* suggested) {
    dpi_ = dpi;
    // The old font stays alive until the controls have the new one.
    UniqueFont oldFont = std::exchange(font_, MakeDefaultFont(layout_.FontHeight, dpi));
    if (IsIconic(Handle())) {
        // A minimised window's rectangle is its minimised one: what changes
        // is the place restoring puts it, in the frame of the new density.
        // Where the system cannot tell that frame, or tells it wrong, the
        // form fits itself again when it is restored.
        PlaceControls();
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        SIZE size{};
        if (GetWindowPlacement(Handle(), &placement) && WindowSizeForTexts(size)) {
            RECT& normal = placement.rcNormalPosition;
            normal.right = normal.left + size.cx;
            normal.bottom = normal.top + size.cy;
            SetMinimisedPlacement(placement);
        }
        fitWhenRestored_ = true;
        return;
    }
    // Where the system suggests; the size follows from the controls, in the
    // frame the system has already given the window at the new density.
    const int x = suggested ? suggested->left : Scale(layout_.Left);
    const int y = suggested ? suggested->top : Scale(layout_.Top);
    SetWindowPos(Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceControls();
}

// Texts in a wider face than the layout was made with must not be cut.
// Labels, lists and buttons grow for them; when a label would reach past the
// form's left edge, every control moves right just that far, and the form
// widens for whatever then reaches past its right margin. Wherever the texts
// fit, the stored layout is kept, and nothing becomes narrower than stored.
void TForm::PlaceControls() {
    ShiftForTexts();
    // Placed twice: a list measures its frame and button on its own window,
    // which needs the form's font and density first.
    for (TControl* control : controls_)
        control->Place();
    for (TControl* control : controls_)
        control->Place();

    // A minimised form has no client area to measure: it is fitted once it
    // is restored.
    if (!IsIconic(Handle()))
        FitClientArea();
}

// Sizes the window so that its client area is the one the texts need, in
// both dimensions, measuring the frame on the window itself.
void TForm::FitClientArea() {
    const int width = ClientWidthForTexts();
    const int height = Scale(layout_.ClientHeight);
    RECT client{};
    GetClientRect(Handle(), &client);
    if (width == client.right && height == client.bottom)
        return;
    RECT window{};
    GetWindowRect(Handle(), &window);
    SetWindowPos(Handle(), nullptr, 0, 0, (window.right - window.left) - client.right + width,
                 (window.bottom - window.top) - client.bottom + height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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
// there, in the frame of that density for the window's own styles. The form
// is left as it was, on every path. False when the system cannot tell that
// frame (before Windows 10 1607, which never asks).
bool TForm::WindowSizeAt(int dpi, SIZE& size) {
    struct TRestore {
        TForm& form;
        int dpi;
        int shift;
        UniqueFont font;
        ~TRestore() {
            form.font_ = std::move(font);
            form.dpi_ = dpi;
            form.shift_ = shift;
        }
    } restore{*this, std::exchange(dpi_, dpi), shift_,
              std::exchange(font_, MakeDefaultFont(layout_.FontHeight, dpi))};
    ShiftForTexts();
    return WindowSizeForTexts(size);
}

// The window size around the client area the texts need, at the form's
// density, font and shift, in that density's frame for the window's own
// styles; false when the system cannot tell that frame.
bool TForm::WindowSizeForTexts(SIZE& size) const {
    RECT rect{0, 0, ClientWidthForTexts(), Scale(layout_.ClientHeight)};
    if (!AdjustWindowRectForDpi(rect, StyleOf(Handle()), ExStyleOf(Handle()), dpi_))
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
    case WM_SIZE:
        // Restored after its density changed while it was minimised.
        if (wParam == SIZE_RESTORED && std::exchange(fitWhenRestored_, false))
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
