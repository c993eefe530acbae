#include "Button.h"

#include "Form.h"
#include "TextWidth.h"

namespace {

// Room beside a caption on each side, at 96 pixels per inch: the button's
// 3-D frame and the focus rectangle drawn inside it take about three pixels,
// and the caption keeps clear of them.
constexpr int CaptionMargin = 4;

} // namespace

TButton::TButton(TForm& parent, const TButtonLayout& layout)
    // BS_NOTIFY: the form learns when a button takes the focus.
    : TControl(parent, "BUTTON", layout.Caption,
               (layout.Role == TButtonRole::Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | BS_NOTIFY,
               layout.Bounds, layout.TabOrder),
      role_(layout.Role) {}

void TButton::Click() {
    if (OnClick)
        OnClick(this);
}

void TButton::ShowAsDefault(bool value) {
    SendMessageA(Handle(), BM_SETSTYLE, value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::Notify(WORD code) {
    if (code == BN_CLICKED)
        Click();
    else if (code == BN_SETFOCUS)
        FocusReceived();
}

std::string TButton::Caption() const {
    return WindowText();
}

// A button too narrow for its caption in the form's font grows to the right
// until the caption fits between its margins (the form makes room for it as
// for a grown list); one whose stored width suffices is left as stored.
RECT TButton::PlacedRect() const {
    RECT rect = TControl::PlacedRect();
    const LONG needed =
        CaptionWidth(Parent().Font(), Caption()) + 2 * Parent().Scale(CaptionMargin);
    if (needed > rect.right - rect.left)
        rect.right = rect.left + needed;
    return rect;
}
