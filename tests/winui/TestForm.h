// A small form of the layer's tests, recording what its handlers see. Its
// layout is its own (TestFormLayout.h).
#pragma once

#include "Application.h"
#include "Button.h"
#include "ClientRect.h"
#include "ComboBox.h"
#include "Form.h"
#include "Label.h"
#include "TestFormLayout.h"

#include <functional>
#include <string>
#include <vector>

class TTestForm : public TForm {
public:
    TTestForm() : TForm(test_form::Form) {
        Button2.OnClick = [this](void* sender) { Record(sender == &Button2 ? "OK" : "?"); };
        Button3.OnClick = [this](void* sender) { Record(sender == &Button3 ? "Cancel" : "?"); };
    }

    TLabel Label1{*this, test_form::Label1};
    TComboBox Edit1{*this, test_form::Edit1};
    TLabel Label2{*this, test_form::Label2};
    TComboBox Edit2{*this, test_form::Edit2};
    TButton Button2{*this, test_form::Button2};
    TButton Button3{*this, test_form::Button3};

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
