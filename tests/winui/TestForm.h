// A small form of the layer's tests, recording what its handlers see. Its
// layout is its own, made to show the layer at work: the tab order differs
// from the order the controls are made in, and the first label is too narrow
// for its text.
#pragma once

#include "Application.h"
#include "Button.h"
#include "ClientRect.h"
#include "ComboBox.h"
#include "Form.h"
#include "Label.h"

#include <functional>
#include <string>
#include <vector>

inline constexpr TFormLayout TestFormLayout{"Layer test", 200, 150, 400, 120, -11};

class TTestForm : public TForm {
public:
    TTestForm() : TForm(TestFormLayout) {
        Button2.OnClick = [this](void* sender) { Record(sender == &Button2 ? "OK" : "?"); };
        Button3.OnClick = [this](void* sender) { Record(sender == &Button3 ? "Cancel" : "?"); };
    }

    TLabel Label1{*this, {"Output device: ", {60, 14, 30, 13}, taRightJustify}};
    TComboBox Edit1{*this, {{92, 10, 200, 21}, 0}};
    TLabel Label2{*this, {"Kind: ", {10, 44, 60, 13}}};
    TComboBox Edit2{*this, {{92, 40, 120, 21}, 3}};
    TButton Button2{*this, {"&OK", {100, 80, 90, 25}, 1, TButtonRole::Default}};
    TButton Button3{*this, {"Cancel", {210, 80, 90, 25}, 2, TButtonRole::Cancel}};

    std::vector<std::string> Log;
    std::function<void(TTestForm&)> OnCreate;
    std::function<void(TTestForm&)> OnShow;
    std::function<void(TTestForm&, TCloseAction&)> OnClose;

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
