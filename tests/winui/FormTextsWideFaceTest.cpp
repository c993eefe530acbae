// A form in a message face much wider than the one its layout was made with:
// every text fits, nothing becomes narrower than stored, and the form makes
// room for what grew. The face is the session's (see WideMessageFont.h), so
// this program runs in a rig of its own.
#include "TestForm.h"
#include "TextsFit.h"
#include "WideMessageFont.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

SIZE ClientSize(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return {rect.right, rect.bottom};
}

class TLongCaptionForm : public TTestForm {
public:
    TButton Button4{*this, test_form::LongCaption};
};

class FormTexts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(wide.Active());
        app.emplace("Ostrelle");
    }
    TWideMessageFont wide;
    std::optional<TApplication> app;
};

TEST_F(FormTexts, InAMuchWiderFaceEveryTextFitsAndNothingBecomesNarrower) {
    auto& form = app->CreateForm<TTestForm>();
    form.Edit1.AddItem("A device with a rather long name");
    form.Edit2.AddItem("Two channels, 16 bits");
    // The face really is too wide for the stored places: the first label,
    // right-aligned, would reach past the form's left edge.
    ASSERT_GT(texts_fit::WidthIn(form.Label1.Handle(), form.Label1.Caption()), form.Scale(90));

    EXPECT_EQ(ExpectTextsFit(form.Handle()), 6);
    EXPECT_GE(ClientSize(form.Handle()).cx, form.Scale(400));
    const RECT label1 = ClientRectOf(form.Label1.Handle());
    const RECT edit1 = ClientRectOf(form.Edit1.Handle());
    const RECT label2 = ClientRectOf(form.Label2.Handle());
    const RECT edit2 = ClientRectOf(form.Edit2.Handle());
    // The right-aligned label still ends where its list begins, less the
    // stored gap, and the lists still line up.
    EXPECT_EQ(edit1.left - label1.right, form.Scale(92) - form.Scale(90));
    EXPECT_EQ(edit1.left, edit2.left);
    EXPECT_GT(edit1.left, form.Scale(92)) << "the controls were not moved right";
    EXPECT_EQ(edit1.left - label2.left, form.Scale(92) - form.Scale(10));
    EXPECT_GE(edit1.right - edit1.left, form.Scale(200));
    EXPECT_GE(edit2.right - edit2.left, form.Scale(120));
    const RECT button2 = ClientRectOf(form.Button2.Handle());
    EXPECT_EQ(button2.right - button2.left, form.Scale(90));
}

// A device name long enough that its list, grown for it, reaches past the
// right edge the form was stored with: the form widens and keeps its stored
// margin right of the list. The name holds '&'s, which a list draws as they
// are: measured as a label's caption would be, they would take no room and
// the name would be cut.
TEST_F(FormTexts, AListGrownPastTheFormsRightEdgeWidensTheFormAndKeepsItsMargin) {
    auto& form = app->CreateForm<TTestForm>();
    const std::string name = "Line Out & Headphones & Speakers & Monitor Out";
    form.Edit1.AddItem(name);
    const RECT edit1 = ClientRectOf(form.Edit1.Handle());
    ASSERT_GT(edit1.right, form.Scale(400)) << "the name is not long enough to show it";

    EXPECT_EQ(ExpectTextsFit(form.Handle()), 5);
    // The stored margin: the form's 400 less the rightmost stored edge, 300.
    const int margin = form.Scale(400) - form.Scale(300);
    // Windows and Wine keep a captioned window within its largest tracking
    // size, the screen's width and a frame (SM_CXMAXTRACK). Where the form
    // needs more, as at 250 % on a screen 1280 pixels wide, it is as wide as
    // that allows, and the margin is what is left.
    RECT window{};
    GetWindowRect(form.Handle(), &window);
    const int frame = (window.right - window.left) - ClientSize(form.Handle()).cx;
    const int widest = GetSystemMetrics(SM_CXMAXTRACK);
    if (edit1.right + margin + frame > widest) {
        EXPECT_EQ(window.right - window.left, widest)
            << "a form too wide for the screen is not as wide as the screen allows";
        return;
    }
    EXPECT_EQ(ClientSize(form.Handle()).cx - edit1.right, margin);
}

// A button's caption, like a label's, is measured as drawn in the form's
// face; the button grows to the right for it, and the form widens.
TEST_F(FormTexts, AButtonTooNarrowForItsCaptionGrowsAndTheFormMakesRoom) {
    auto& form = app->CreateForm<TLongCaptionForm>();
    ASSERT_GT(texts_fit::WidthIn(form.Button4.Handle(), "Save and Exit") +
                  texts_fit::ButtonFrameRoom(),
              form.Scale(80))
        << "the face is not wide enough to show it";

    EXPECT_EQ(ExpectTextsFit(form.Handle()), 5);
    const RECT button4 = ClientRectOf(form.Button4.Handle());
    EXPECT_EQ(button4.left,
              form.Scale(310) + (ClientRectOf(form.Edit1.Handle()).left - form.Scale(92)))
        << "the button did not keep its left edge";
    EXPECT_EQ(ClientSize(form.Handle()).cx - button4.right, form.Scale(400) - form.Scale(390));
}

} // namespace
