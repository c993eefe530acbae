// How a form behaves as a dialog: the dialog keys press its default and
// cancel buttons, the focused button looks like the default one, and the
// focus comes back to the control that had it when the form is activated.
#include "Form.h"

#include "Button.h"
#include "Control.h"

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

// As DefWindowProc does for a window, the focus goes to a control only when
// the form is activated and not minimised: keys would otherwise change a
// control nobody sees.
void TForm::Activated(bool active, bool minimised) {
    if (!active) {
        HWND focus = GetFocus();
        if (focus && IsChild(Handle(), focus))
            lastFocus_ = focus;
        return;
    }
    if (minimised)
        return;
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
