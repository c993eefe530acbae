#include "Button.h"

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

TLayoutItem TButton::LayoutItem() const {
    const std::string caption = Caption();
    return ButtonItem(TButtonLayout{caption.c_str(), Bounds(), TabOrder(), role_});
}
