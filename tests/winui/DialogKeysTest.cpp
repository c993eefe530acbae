// The form's keys: Tab through the controls in tab order, Enter and Esc
// pressing the right button for wherever the focus is.
#include "Handles.h"
#include "TestForm.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Sends keys through the real message queue and checks where the focus lands, which button looks
// like the default and which click handler wrote to the form's log. SetUp has to show the form and
// bring it to the front before pumping messages, because the tests rely on the thread's keyboard
// focus. Press and Focus both pump before they return, so a test can check the result on its next
// line.
class DialogKeys : public ::testing::Test {
protected:
    void SetUp() override {
        app.emplace("Ostrelle");
        form = &app->CreateForm<TTestForm>();
        form->Edit1.AddItem("Speakers");
        form->Edit2.AddItem("1Chanel,22050Hz,16bits");
        form->Show();
        SetForegroundWindow(form->Handle());
        app->ProcessMessages();
        // Creating and showing the form has already logged "create" and "show"; clearing them
        // leaves only what the keys cause.
        form->Log.clear();
    }

    // A key as the keyboard delivers it: to the window with the focus,
    // through the application's message loop.
    void Press(WPARAM key) {
        HWND focus = GetFocus();
        // The form itself gets the key if no window of this thread has the focus. The last
        // argument is a repeat count of one; the key-up adds the two top bits, for a key that was
        // down and is now released.
        PostMessageA(focus ? focus : form->Handle(), WM_KEYDOWN, key, 1);
        PostMessageA(focus ? focus : form->Handle(), WM_KEYUP, key, 0xC0000001);
        app->ProcessMessages();
    }

    void Focus(HWND control) {
        SetFocus(control);
        app->ProcessMessages();
    }

    std::optional<TApplication> app;
    TTestForm* form = nullptr;
};

TEST_F(DialogKeys, TheFirstListHasTheFocusWhenTheFormIsShown) {
    EXPECT_EQ(GetFocus(), form->Edit1.Handle());
}

TEST_F(DialogKeys, TabFollowsTheTabOrderAndWrapsAround) {
    Focus(form->Edit1.Handle());
    // The layout's tab positions are Edit1 0, Button2 1, Button3 2 and Edit2 3, although Edit2 is
    // created before the buttons. The fourth Tab wraps from 3 back to 0.
    const HWND expected[] = {form->Button2.Handle(), form->Button3.Handle(), form->Edit2.Handle(),
                             form->Edit1.Handle()};
    for (HWND next : expected) {
        Press(VK_TAB);
        EXPECT_EQ(GetFocus(), next);
    }
}

struct TKeyCase {
    const char* focus;
    WPARAM key;
    const char* pressed;
};

// Run in this order on one form: the focus going to "Cancel" and away again
// must move the default look with it.
const TKeyCase KeyCases[] = {
    {"Edit1", VK_RETURN, "OK"},      {"Edit2", VK_RETURN, "OK"},
    {"OK", VK_RETURN, "OK"},         {"Cancel", VK_RETURN, "Cancel"},
    {"Edit2", VK_RETURN, "OK"},      {"Cancel", VK_RETURN, "Cancel"},
    {"Edit1", VK_RETURN, "OK"},      {"Edit1", VK_ESCAPE, "Cancel"},
    {"Edit2", VK_ESCAPE, "Cancel"},  {"OK", VK_ESCAPE, "Cancel"},
    {"Cancel", VK_ESCAPE, "Cancel"},
};

TEST_F(DialogKeys, EnterPressesTheFocusedButtonOrTheDefaultOneAndEscTheCancelOne) {
    auto control = [this](const std::string& name) {
        return name == "Edit1"   ? form->Edit1.Handle()
               : name == "Edit2" ? form->Edit2.Handle()
               : name == "OK"    ? form->Button2.Handle()
                                 : form->Button3.Handle();
    };
    for (const auto& c : KeyCases) {
        SCOPED_TRACE(std::string(c.focus) + (c.key == VK_RETURN ? " Enter" : " Esc"));
        Focus(control(c.focus));
        ASSERT_EQ(GetFocus(), control(c.focus));
        // The log is emptied for each case, so the comparison also fails if one key presses a
        // button twice.
        form->Log.clear();
        Press(c.key);
        EXPECT_EQ(form->Log, std::vector<std::string>{c.pressed});
    }
}

TEST_F(DialogKeys, TheFocusedButtonLooksLikeTheDefaultOne) {
    auto isDefault = [](const TButton& button) {
        // Button types are numbers in the low bits, not separate flags, so the type is masked out
        // and compared whole.
        return (GetWindowLongPtrA(button.Handle(), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    };
    EXPECT_TRUE(isDefault(form->Button2));
    EXPECT_FALSE(isDefault(form->Button3));
    Focus(form->Button3.Handle());
    EXPECT_FALSE(isDefault(form->Button2));
    EXPECT_TRUE(isDefault(form->Button3));
    Focus(form->Edit2.Handle());
    EXPECT_TRUE(isDefault(form->Button2));
    EXPECT_FALSE(isDefault(form->Button3));
}

TEST_F(DialogKeys, TheFocusComesBackToWhereItWasWhenTheFormIsActivatedAgain) {
    Focus(form->Button3.Handle());
    const UniqueWindow other(CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                                             nullptr, nullptr, nullptr, nullptr));
    SetActiveWindow(other.get());
    app->ProcessMessages();
    SetActiveWindow(form->Handle());
    app->ProcessMessages();
    EXPECT_EQ(GetFocus(), form->Button3.Handle());
}

// Activated while minimised, the form gives no control the focus, as
// DefWindowProc gives none to a minimised window: keys would change a list
// nobody sees. Wine refuses a control of a minimised window the focus
// whoever asks, so there the form is told it is activated minimised, as
// Windows tells it (WM_ACTIVATE's high word), while it is not.
TEST_F(DialogKeys, AFormToldItIsActivatedMinimisedGivesNoControlTheFocus) {
    for (TComboBox* list : {&form->Edit1, &form->Edit2}) {
        list->AddItem("Cable_Out");
        list->SetItemIndex(0);
    }
    Focus(form->Edit2.Handle());
    Focus(form->Handle());
    ASSERT_EQ(GetFocus(), form->Handle());

    SendMessageA(form->Handle(), WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, TRUE), 0);
    app->ProcessMessages();
    const HWND focus = GetFocus();
    EXPECT_FALSE(focus && IsChild(form->Handle(), focus)) << "a control has the focus";
    Press(VK_DOWN);
    EXPECT_EQ(form->Edit1.ItemIndex(), 0) << "a key changed a list nobody sees";
    EXPECT_EQ(form->Edit2.ItemIndex(), 0) << "a key changed a list nobody sees";
}

// Really minimised and activated, the form has no control with the focus and
// keys change nothing in it; restored, the focus is back on the control that
// had it.
TEST_F(DialogKeys, AFormActivatedWhileMinimisedGetsItsFocusBackWhenRestored) {
    form->Edit2.AddItem("2Chanel,44100Hz,16bits");
    form->Edit2.SetItemIndex(0);
    Focus(form->Edit2.Handle());
    const UniqueWindow other(CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                                             nullptr, nullptr, nullptr, nullptr));
    SetActiveWindow(other.get());
    app->ProcessMessages();
    ASSERT_NE(GetActiveWindow(), form->Handle());

    ShowWindow(form->Handle(), SW_SHOWMINIMIZED);
    app->ProcessMessages();
    ASSERT_TRUE(IsIconic(form->Handle()));
    ASSERT_EQ(GetActiveWindow(), form->Handle()) << "not activated while minimised";
    const HWND focus = GetFocus();
    EXPECT_FALSE(focus && IsChild(form->Handle(), focus)) << "a control has the focus";
    Press(VK_DOWN);
    EXPECT_EQ(form->Edit2.ItemIndex(), 0) << "a key changed a list nobody sees";

    ShowWindow(form->Handle(), SW_RESTORE);
    app->ProcessMessages();
    ASSERT_FALSE(IsIconic(form->Handle()));
    EXPECT_EQ(GetFocus(), form->Edit2.Handle()) << "the focus did not come back";
}

} // namespace
