// TButton: a push button. The default button is the one Enter presses while
// no other button has the focus; the cancel button is the one Esc presses.
#pragma once

#include "Control.h"
#include "NotifyEvent.h"

#include <string>

class TButton : public TControl {
public:
    TButton(TForm& parent, const TButtonLayout& layout);

    // Called with this button as the sender when it is pressed.
    TNotifyEvent OnClick;

    std::string Caption() const;

    bool Default() const noexcept { return role_ == TButtonRole::Default; }
    bool Cancel() const noexcept { return role_ == TButtonRole::Cancel; }

    // Does what pressing the button does.
    void Click();

    // Shows the button as the one Enter presses, which is also what makes
    // the dialog keys press it.
    void ShowAsDefault(bool value);

protected:
    void Notify(WORD code) override;
    TLayoutItem LayoutItem() const override;

private:
    const TButtonRole role_;
};
