// A form laid out like the program's settings window, recording what its
// handlers see.
#pragma once

#include "Application.h"
#include "Button.h"
#include "ComboBox.h"
#include "Form.h"
#include "Label.h"

#include <functional>
#include <string>
#include <vector>

inline constexpr TFormLayout SettingsLayout{"Ostrelle", 511, 393, 516, 130, -11};

class TSettingsLikeForm : public TForm {
public:
    TSettingsLikeForm() : TForm(SettingsLayout) {
        Button2.OnClick = [this](void* sender) { Record(sender == &Button2 ? "Save" : "?"); };
        Button3.OnClick = [this](void* sender) { Record(sender == &Button3 ? "Cancel" : "?"); };
    }

    TLabel Label1{*this, "Audio Output Device: ", {13, 18, 105, 13}, taRightJustify};
    TComboBox Edit1{*this, {120, 14, 345, 21}, 0};
    TLabel Label2{*this, "Audio Format: ", {50, 50, 68, 13}, taRightJustify};
    TComboBox Edit2{*this, {120, 48, 145, 21}, 3};
    TButton Button2{*this, "&Save and Exit", {112, 88, 107, 25}, 1, TButtonRole::Default};
    TButton Button3{*this, "Cancel", {312, 88, 75, 25}, 2, TButtonRole::Cancel};

    std::vector<std::string> Log;
    std::function<void(TSettingsLikeForm&)> OnCreate;
    std::function<void(TSettingsLikeForm&)> OnShow;
    std::function<void(TSettingsLikeForm&, TCloseAction&)> OnClose;

    void Record(std::string what) { Log.push_back(std::move(what)); }

protected:
    void FormCreate() override {
        Record("create");
        if (OnCreate)
            OnCreate(*this);
    }
    void FormShow() override {
        Record("show");
        if (OnShow)
            OnShow(*this);
    }
    void FormClose(TCloseAction& action) override {
        Record("close");
        if (OnClose)
            OnClose(*this, action);
    }
};

// A control's rectangle in its form's client coordinates.
inline RECT ClientRectOf(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}
