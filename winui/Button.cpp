#include "Button.h"

TButton::TButton(TForm& parent, const char* caption, TBounds bounds, int tabOrder, TButtonRole role)
    // BS_NOTIFY: the form learns when a button takes the focus.
    : TControl(parent, "BUTTON", caption,
               (role == TButtonRole::Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | BS_NOTIFY,
               bounds, tabOrder),
      role_(role) {}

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
