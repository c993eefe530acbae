// TForm: a top-level window built from a stored layout.
//
// The layout is in pixels at 96 pixels per inch and is laid out at the
// density of the monitor the form is on (Layout.h), again whenever it moves
// to another or a text changes. The form has a single fixed border with only
// the close box, the face colour of buttons, and the system's dialog font.
// Where that font is wider than the one the layout was made with, labels,
// lists and buttons grow for their texts, and the controls and the form make
// room for them. Asked before a move onto a monitor of another density
// (WM_GETDPISCALEDSIZE), it answers the size it will take there, laid out
// there with no change to itself. Its client area is the one laid out:
// whatever frame the system gives the window, and whenever, the window is
// sized around it (as far as the system lets a window be wide). It is owned
// by the application window, so it has no taskbar button of its own.
//
// Keys work as in a dialog: Tab moves through the controls in tab order,
// Enter presses the focused button or else the default button, Esc presses
// the cancel button.
#pragma once

#include "Dpi.h"
#include "Handles.h"
#include "Layout.h"
#include "RestoredPlace.h"
#include "StoredLayout.h"
#include "Window.h"

#include <optional>
#include <vector>

// What closing a form does; FormClose may change it.
enum TCloseAction {
    caNone, // the form stays as it is
    caHide, // the form is hidden; closing the main form ends the program
};

class TButton;
class TControl;

class TForm : public TWindow {
public:
    explicit TForm(const TFormLayout& layout);
    ~TForm() override;

    void Show();
    void Hide();
    bool Visible() const;

    // Asks FormClose, then hides the form or, for the main form, ends the
    // program; nothing when FormClose answers caNone.
    void Close();

    // The window's position on the screen; for a minimised window, where
    // restoring it puts it, and moving it moves that place (which the system
    // keeps on a monitor).
    int Left() const;
    int Top() const;
    void SetLeft(int left);

    int Dpi() const noexcept { return dpi_; }
    int Scale(int designPixels) const { return ScaleToDpi(designPixels, dpi_); }
    HFONT Font() const noexcept { return font_.get(); }

protected:
    // Once the form and its controls exist.
    virtual void FormCreate() {}
    // Each time the form is being shown.
    virtual void FormShow() {}
    // The form is asked to close; action starts as caHide.
    virtual void FormClose(TCloseAction& action) { (void)action; }
    // The form has moved to a monitor of another density and has been
    // scaled to it; Dpi() is the new density.
    virtual void FormDpiChanged() {}

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class TApplication;
    friend class TControl;

    // After construction: controls laid out and put in tab order, then FormCreate.
    void Created();

    int AddControl(TControl& control);
    void RemoveControl(TControl& control) noexcept;

    // The layout at a density in a font there, the form left as it is.
    TLaidOutForm LayoutAt(int dpi, HFONT font) const;
    TLayoutMetrics MetricsAt(int dpi) const;
    // Lays the controls out at the form's density and font and places them.
    TLaidOutForm PlaceControls();
    void FitClientArea();
    // A text changed: the controls laid out again, the form fitted to them.
    void Relayout();
    void ApplyDpi(int dpi, const RECT* suggested);
    bool SizeAt(int dpi, SIZE& size) const;

    void Command(WORD id, WORD code, HWND control);
    void Activated(bool active, bool minimised);
    void FocusChanged(TControl& focused);
    TButton* DefaultButton() const;
    TButton* CancelButton() const;

    const TFormLayout layout_;
    int dpi_ = DesignDpi;
    UniqueFont font_;
    std::vector<TControl*> controls_;
    int nextControlId_;
    HWND lastFocus_ = nullptr;
    // The client area the last layout asked for; none before the first.
    std::optional<SIZE> client_;
    // Set while the form sizes itself, whose own WM_SIZE it then ignores.
    bool fitting_ = false;
    mutable TRestoredPlace restored_;
};
