// TControl: a control on a form, a window of one of the system's classes.
// Its stored bounds are in pixels at 96 pixels per inch; the form lays it out
// at its own density (Layout.h), and again whenever that or a text changes.
#pragma once

#include "Layout.h"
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

    // What the form's layout needs of the control: its kind, its stored
    // bounds and its texts as the window has them now.
    virtual TLayoutItem LayoutItem() const = 0;

    // The window's rectangle for the place the layout gave the control, once
    // the window has the form's font.
    virtual RECT WindowRectFor(const TPlace& place) const;

    // The window's text: a label's or a button's caption.
    std::string WindowText() const;

    // Tells the form that this control now has the keyboard focus.
    void FocusReceived();
    // Tells the form that a text of this control changed, which may need
    // more room.
    void TextsChanged();

private:
    friend class TForm;

    // Gives the window the font, then puts it where the layout placed it.
    void Place(const TPlace& place, HFONT font);
    void WindowGone() noexcept { ForgetHandle(); }

    TForm& parent_;
    const TBounds bounds_;
    const int tabOrder_;
    const int id_;
};
