// A form made from a stored layout: its size, its controls' places, its font
// and frame, at the screen's density and after a move to a denser monitor.
#include "SettingsLikeForm.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

SIZE ClientSize(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return {rect.right, rect.bottom};
}

LOGFONTA FontOf(HWND window) {
    LOGFONTA font{};
    auto handle = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
    GetObjectA(handle, sizeof font, &font);
    return font;
}

class FormLayout : public ::testing::Test {
protected:
    void SetUp() override {
        app.emplace("Ostrelle");
        form = &app->CreateForm<TSettingsLikeForm>();
    }
    std::optional<TApplication> app;
    TSettingsLikeForm* form = nullptr;
};

TEST_F(FormLayout, HasTheStoredClientSizeAndPositionScaledToTheScreen) {
    const int dpi = ScreenDpi();
    auto scaled = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
    EXPECT_EQ(form->Dpi(), dpi);

    const SIZE client = ClientSize(form->Handle());
    EXPECT_EQ(client.cx, scaled(516));
    EXPECT_EQ(client.cy, scaled(130));
    EXPECT_EQ(form->Left(), scaled(511));
    EXPECT_EQ(form->Top(), scaled(393));

    const RECT edit1 = ClientRectOf(form->Edit1.Handle());
    EXPECT_EQ(edit1.left, scaled(120));
    EXPECT_EQ(edit1.top, scaled(14));
    EXPECT_EQ(edit1.right - edit1.left, scaled(345));
    const RECT button3 = ClientRectOf(form->Button3.Handle());
    EXPECT_EQ(button3.left, scaled(312));
    EXPECT_EQ(button3.top, scaled(88));
    EXPECT_EQ(button3.right - button3.left, scaled(75));
    EXPECT_EQ(button3.bottom - button3.top, scaled(25));
}

TEST_F(FormLayout, IsSingleFixedWithOnlyTheCloseBoxOnTheButtonFace) {
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(form->Handle(), GWL_STYLE));
    EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_EQ(GetClassLongPtrA(form->Handle(), GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);

    char caption[64] = {};
    GetWindowTextA(form->Handle(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Ostrelle");
    EXPECT_EQ(form->Label1.Caption(), "Audio Output Device: ");
}

TEST_F(FormLayout, ControlsUseTheSystemMessageFaceAtTheStoredHeight) {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    for (HWND control : {form->Label1.Handle(), form->Edit1.Handle(), form->Button2.Handle()}) {
        const LOGFONTA font = FontOf(control);
        EXPECT_STREQ(font.lfFaceName, metrics.lfMessageFont.lfFaceName);
        EXPECT_EQ(font.lfHeight, MulDiv(-11, ScreenDpi(), 96));
    }
}

TEST_F(FormLayout, RightAlignedLabelsEndWhereTheyWereLaidOut) {
    // Both labels end at 118, before the lists at 120; a label may grow to
    // the left to fit its text, never to the right.
    const int right = MulDiv(118, form->Dpi(), 96);
    EXPECT_EQ(ClientRectOf(form->Label1.Handle()).right, right);
    EXPECT_EQ(ClientRectOf(form->Label2.Handle()).right, right);
    EXPECT_TRUE(GetWindowLongPtrA(form->Label1.Handle(), GWL_STYLE) & SS_RIGHT);
}

TEST_F(FormLayout, ALabelIsWideEnoughForItsTextInTheFormsFont) {
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, form->Font());
    for (const TLabel* label : {&form->Label1, &form->Label2}) {
        const std::string caption = label->Caption();
        SIZE text{};
        GetTextExtentPoint32A(screen, caption.c_str(), static_cast<int>(caption.size()), &text);
        const RECT rect = ClientRectOf(label->Handle());
        EXPECT_GE(rect.right - rect.left, text.cx) << caption;
    }
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
}

struct TScaledBounds {
    const char* name;
    HWND (*control)(TSettingsLikeForm&);
    RECT at144; // left, top, right, bottom in client pixels at 144 dpi
};

// The stored bounds times 1.5, halves rounded up.
const TScaledBounds At144[] = {
    {"Edit1", [](TSettingsLikeForm& f) { return f.Edit1.Handle(); }, {180, 21, 698, 0}},
    {"Edit2", [](TSettingsLikeForm& f) { return f.Edit2.Handle(); }, {180, 72, 398, 0}},
    {"Button2", [](TSettingsLikeForm& f) { return f.Button2.Handle(); }, {168, 132, 329, 170}},
    {"Button3", [](TSettingsLikeForm& f) { return f.Button3.Handle(); }, {468, 132, 581, 170}},
};

TEST_F(FormLayout, MovingToADenserMonitorScalesEverythingAgain) {
    RECT suggested{100, 80, 900, 400};
    SendMessageA(form->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));

    EXPECT_EQ(form->Dpi(), 144);
    const SIZE client = ClientSize(form->Handle());
    EXPECT_EQ(client.cx, 774);
    EXPECT_EQ(client.cy, 195);
    EXPECT_EQ(form->Left(), 100);
    EXPECT_EQ(form->Top(), 80);

    for (const auto& c : At144) {
        SCOPED_TRACE(c.name);
        const RECT rect = ClientRectOf(c.control(*form));
        EXPECT_EQ(rect.left, c.at144.left);
        EXPECT_EQ(rect.top, c.at144.top);
        EXPECT_EQ(rect.right, c.at144.right);
        if (c.at144.bottom) { // a list's own height follows its font
            EXPECT_EQ(rect.bottom, c.at144.bottom);
        }
    }
    EXPECT_EQ(ClientRectOf(form->Label1.Handle()).right, 177);
    EXPECT_EQ(ClientRectOf(form->Label1.Handle()).top, 27);
    EXPECT_EQ(FontOf(form->Button3.Handle()).lfHeight, -17);
    EXPECT_EQ(FontOf(form->Edit2.Handle()).lfHeight, -17);
}

} // namespace
