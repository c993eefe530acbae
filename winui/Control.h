// TControl: a control on a form, a window of one of the system's classes.
// Its stored bounds are in pixels at 96 pixels per inch; the form places it
// at its own density, and again whenever that changes.
#pragma once

#include "StoredLayout.h"
#include "Window.h"

#include <string>

class TForm;

class TControl : public TWindow {
public:
    ~TControl() override;

    TForm& Parent() const noexcept { return parent_; }
    const TBounds& Bounds() const noexcept { return bounds_; }
    // The position in the Tab sequence; negative for a control Tab skips.
    int TabOrder() const noexcept { return tabOrder_; }
    // The identifier notifications carry.
    int Id() const noexcept { return id_; }

protected:
    TControl(TForm& parent, const char* className, const char* text, DWORD style, TBounds bounds,
             int tabOrder);

    // A notification code from the control, passed on by its form.
    virtual void Notify(WORD code) { (void)code; }

    // Where the control goes at its form's density: its bounds, scaled, and
    // moved right as far as the form's widest texts need.
    virtual RECT PlacedRect() const;

    // The density at which the window was last placed; 0 before that.
    int PlacedDpi() const noexcept { return placedDpi_; }

    // The window's text: a label's or a button's caption.
    std::string WindowText() const;

    // Tells the form that this control now has the keyboard focus.
    void FocusReceived();
    // Tells the form that a text of this control changed, which may need
    // more room.
    void TextsChanged();

private:
    friend class TForm;

    void Place();
    void WindowGone() noexcept { ForgetHandle(); }

    TForm& parent_;
    const TBounds bounds_;
    const int tabOrder_;
    const int id_;
    int placedDpi_ = 0;
};
