// A form made from a stored layout: its size, its controls' places, its font
// and frame, at the screen's density and after a move to a denser monitor.
// The form is the tests' own; the program's window is tested in tests/window.
#include "MessageBoxWatch.h"
#include "TestForm.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace {

// Compares what Windows reports about a form's window, controls and fonts with the numbers in its
// stored layout, which are pixels at 96 dpi. The small helpers read sizes and fonts from the
// window handles, and the expected values are the stored ones multiplied by dpi / 96. The tests
// cover the density the form is made at, a WM_DPICHANGED message sent by hand for 144 dpi, and a
// message font much wider than the layout allows for. Only the last needs its own setup, as the
// font has to be in place before the form is made.
int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// A client rectangle starts at 0, 0, so its right and bottom edges are the width and height.
SIZE ClientSize(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return {rect.right, rect.bottom};
}

// The font handle still belongs to the control and must not be deleted here. A control without a
// font of its own returns null, and the result is then all zeros.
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
        form = &app->CreateForm<TTestForm>();
    }
    std::optional<TApplication> app;
    TTestForm* form = nullptr;
};

TEST_F(FormLayout, HasTheStoredClientSizeAndPositionScaledToTheScreen) {
    const int dpi = ScreenDpi();
    // MulDiv rounds to the nearest whole number, and the form must round alike: at 120 dpi 400
    // becomes 500, and 25 becomes 31.25, so 31.
    auto scaled = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
    EXPECT_EQ(form->Dpi(), dpi);

    const SIZE client = ClientSize(form->Handle());
    EXPECT_EQ(client.cx, scaled(400));
    EXPECT_EQ(client.cy, scaled(120));
    EXPECT_EQ(form->Left(), scaled(200));
    EXPECT_EQ(form->Top(), scaled(150));

    const RECT edit1 = ClientRectOf(form->Edit1.Handle());
    EXPECT_EQ(edit1.left, scaled(92));
    EXPECT_EQ(edit1.top, scaled(10));
    EXPECT_EQ(edit1.right - edit1.left, scaled(200));
    const RECT button3 = ClientRectOf(form->Button3.Handle());
    EXPECT_EQ(button3.left, scaled(210));
    EXPECT_EQ(button3.top, scaled(80));
    EXPECT_EQ(button3.right - button3.left, scaled(90));
    EXPECT_EQ(button3.bottom - button3.top, scaled(25));
}

TEST_F(FormLayout, IsSingleFixedWithOnlyTheCloseBoxOnTheButtonFace) {
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(form->Handle(), GWL_STYLE));
    // WS_CAPTION is made of two bits, one of them the plain border, so the whole value is
    // compared; a simple bit test would accept a border without a caption.
    EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    // A class background may be a system colour's index plus one in place of a brush handle, so
    // that index 0 is not taken for no brush.
    EXPECT_EQ(GetClassLongPtrA(form->Handle(), GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);

    char caption[64] = {};
    GetWindowTextA(form->Handle(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Layer test");
    EXPECT_EQ(form->Label1.Caption(), "Output device: ");
}

TEST_F(FormLayout, ControlsUseTheSystemMessageFaceAtTheStoredHeight) {
    NONCLIENTMETRICSA metrics{};
    // Windows reads the structure's size from this field, so it must be set before the call.
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    for (HWND control : {form->Label1.Handle(), form->Edit1.Handle(), form->Button2.Handle()}) {
        const LOGFONTA font = FontOf(control);
        EXPECT_STREQ(font.lfFaceName, metrics.lfMessageFont.lfFaceName);
        // A negative height asks for the height of the characters rather than of the whole line.
        // At 120 dpi -11 becomes -13.75, so -14.
        EXPECT_EQ(font.lfHeight, MulDiv(-11, ScreenDpi(), 96));
    }
}

// Measures on the screen's device context. The old font is selected back before the release, so
// that the caller's font is not left in use there.
int TextWidth(HFONT font, const std::string& text) {
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, font);
    SIZE size{};
    GetTextExtentPoint32A(screen, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return size.cx;
}

TEST_F(FormLayout, ALabelTooNarrowForItsTextGrowsAwayFromItsAlignedEdge) {
    // Label1 is laid out 30 wide, ending at 90, and aligned right: it keeps
    // its right edge and grows to the left until its text fits.
    const RECT label1 = ClientRectOf(form->Label1.Handle());
    // If the text fitted into 30 there would be no reason to grow, and the checks below would show
    // nothing.
    ASSERT_GT(TextWidth(form->Font(), form->Label1.Caption()), form->Scale(30));
    EXPECT_EQ(label1.right, form->Scale(90));
    EXPECT_GE(label1.right - label1.left, TextWidth(form->Font(), form->Label1.Caption()));
    EXPECT_TRUE(GetWindowLongPtrA(form->Label1.Handle(), GWL_STYLE) & SS_RIGHT);

    // Label2 has room and keeps its stored bounds, left aligned.
    const RECT label2 = ClientRectOf(form->Label2.Handle());
    EXPECT_EQ(label2.left, form->Scale(10));
    EXPECT_EQ(label2.right, form->Scale(70));
    EXPECT_FALSE(GetWindowLongPtrA(form->Label2.Handle(), GWL_STYLE) & SS_RIGHT);
}

TEST_F(FormLayout, AMinimisedFormsPlaceIsWhereRestoringPutsIt) {
    ShowWindow(form->Handle(), SW_SHOW);
    ShowWindow(form->Handle(), SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(form->Handle()));
    const int dpi = ScreenDpi();
    // While minimised, the window's own rectangle is not its place on the desktop, so Left and Top
    // have to come from the position kept for restoring.
    EXPECT_EQ(form->Left(), MulDiv(200, dpi, 96));
    EXPECT_EQ(form->Top(), MulDiv(150, dpi, 96));

    // Moving now has to change only the restore position. The value is taken in screen pixels,
    // with no scaling: 100 stays 100 at any density.
    form->SetLeft(100);
    EXPECT_TRUE(IsIconic(form->Handle())) << "moving a minimised form restored it";
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->Left(), 100);
    form->Hide();
    form->SetLeft(300);
    EXPECT_TRUE(IsIconic(form->Handle()));
    EXPECT_FALSE(form->Visible()) << "moving a hidden minimised form showed it";

    ShowWindow(form->Handle(), SW_RESTORE);
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    // Of the two moves the last one counts, and the top edge, which neither touched, is still the
    // stored one.
    EXPECT_EQ(window.left, 300);
    EXPECT_EQ(window.top, MulDiv(150, dpi, 96));
}

struct TScaledBounds {
    const char* name;
    // A function and not a handle, because the table exists before any form does.
    HWND (*control)(TTestForm&);
    // A bottom of 0 means that the bottom edge is not compared.
    RECT at144; // left, top, right, bottom in client pixels at 144 dpi
};

// The stored edges times 1.5, halves rounded up.
const TScaledBounds At144[] = {
    {"Edit1", [](TTestForm& f) { return f.Edit1.Handle(); }, {138, 15, 438, 0}},
    {"Edit2", [](TTestForm& f) { return f.Edit2.Handle(); }, {138, 60, 318, 0}},
    {"Button2", [](TTestForm& f) { return f.Button2.Handle(); }, {150, 120, 285, 158}},
    {"Button3", [](TTestForm& f) { return f.Button3.Handle(); }, {315, 120, 450, 158}},
};

TEST_F(FormLayout, MovingToADenserMonitorScalesEverythingAgain) {
    // This rectangle is 800 by 320, but only its corner shows in the results: the form moves to
    // 100, 80 and takes its client size from the layout, 400 by 120 times 1.5.
    RECT suggested{100, 80, 900, 400};
    SendMessageA(form->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));

    EXPECT_EQ(form->Dpi(), 144);
    const SIZE client = ClientSize(form->Handle());
    EXPECT_EQ(client.cx, 600);
    EXPECT_EQ(client.cy, 180);
    EXPECT_EQ(form->Left(), 100);
    EXPECT_EQ(form->Top(), 80);

    // Button2, for example, is stored with its bottom at 80 + 25 = 105, which gives 157.5 and so
    // 158; its right edge, 100 + 90 = 190, gives exactly 285.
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
    EXPECT_EQ(ClientRectOf(form->Label1.Handle()).right, 135);
    EXPECT_EQ(ClientRectOf(form->Label1.Handle()).top, 21);
    // -11 times 1.5 is -16.5, and the half is rounded away from zero.
    EXPECT_EQ(FontOf(form->Button3.Handle()).lfHeight, -17);
    EXPECT_EQ(FontOf(form->Edit2.Handle()).lfHeight, -17);
}

// The window rectangle around a client area at a density, as the system
// (Windows 10 1607 and later, Wine) works it out.
RECT FrameAround(SIZE client, HWND window, int dpi) {
    using Adjust = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    const auto adjust = reinterpret_cast<Adjust>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("user32.dll"), "AdjustWindowRectExForDpi")));
    RECT rect{0, 0, client.cx, client.cy};
    EXPECT_NE(adjust, nullptr) << "the system cannot tell the frame at another density";
    if (adjust)
        adjust(&rect, static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)), FALSE,
               static_cast<DWORD>(GetWindowLongPtrA(window, GWL_EXSTYLE)), static_cast<UINT>(dpi));
    return rect;
}

class TLongLabelForm : public TTestForm {
public:
    TLabel Label3{*this, test_form::LongLabel};
};

// Before a move takes the form onto a monitor of another density, Windows
// asks it what size it will take there and suggests a place from that size:
// the answer is the size the form then takes (its client area scaled and
// widened for the long label's text, in the frame of that density), and
// asking changes nothing.
TEST_F(FormLayout, AskedForItsSizeAtANewDensityItAnswersTheSizeItThenTakes) {
    auto& wide = app->CreateForm<TLongLabelForm>();
    const SIZE before = ClientSize(wide.Handle());
    ASSERT_GT(before.cx, wide.Scale(400)) << "the long label did not widen the form";
    SIZE answer{0, 0};
    ASSERT_TRUE(
        SendMessageA(wide.Handle(), WM_GETDPISCALEDSIZE, 144, reinterpret_cast<LPARAM>(&answer)))
        << "the form left the size to the system";
    EXPECT_EQ(wide.Dpi(), ScreenDpi()) << "asking changed the density";
    EXPECT_EQ(ClientSize(wide.Handle()).cx, before.cx) << "asking changed the size";

    RECT suggested{100, 80, 100 + answer.cx, 80 + answer.cy};
    SendMessageA(wide.Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
    const SIZE client = ClientSize(wide.Handle());
    ASSERT_GT(client.cx, 600) << "at 144 the long label did not widen the form";
    const RECT taken = FrameAround(client, wide.Handle(), 144);
    EXPECT_EQ(answer.cx, taken.right - taken.left);
    EXPECT_EQ(answer.cy, taken.bottom - taken.top);
}

enum class TShowState { Shown, Hidden, Minimised };

const char* NameOf(TShowState state) {
    switch (state) {
    case TShowState::Shown:
        return "shown";
    case TShowState::Hidden:
        return "hidden";
    case TShowState::Minimised:
        return "minimised";
    }
    return "?";
}

// Wherever the form is when its density changes (shown, hidden, or
// minimised, when what moves is the place restoring puts it), once it is
// shown or restored its client area is the stored one at the new density in
// both dimensions, every control lies inside it, and the size it answered
// before the move holds that client area.
TEST_F(FormLayout, AtANewDensityTheClientAreaFitsTheControlsWhereverTheFormWas) {
    for (const TShowState state : {TShowState::Shown, TShowState::Hidden, TShowState::Minimised}) {
        for (const int dpi : {120, 144, 192}) {
            SCOPED_TRACE(std::string(NameOf(state)) + " at " + std::to_string(dpi) + " dpi");
            auto& moved = app->CreateForm<TTestForm>();
            const HWND window = moved.Handle();
            if (state != TShowState::Hidden)
                ShowWindow(window, SW_SHOWNOACTIVATE);
            if (state == TShowState::Minimised)
                ShowWindow(window, SW_SHOWMINNOACTIVE);
            ASSERT_EQ(IsIconic(window) != FALSE, state == TShowState::Minimised);

            SIZE answer{0, 0};
            ASSERT_TRUE(
                SendMessageA(window, WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&answer)));
            RECT suggested{100, 80, 100 + answer.cx, 80 + answer.cy};
            SendMessageA(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                         reinterpret_cast<LPARAM>(&suggested));
            ShowWindow(window, state == TShowState::Minimised ? SW_RESTORE : SW_SHOWNOACTIVATE);
            ASSERT_FALSE(IsIconic(window));

            const SIZE client = ClientSize(window);
            EXPECT_EQ(client.cx, MulDiv(400, dpi, 96));
            EXPECT_EQ(client.cy, MulDiv(120, dpi, 96));
            // The answer is the client area taken in the frame the system
            // gives the window's styles at that density. On Windows the
            // window then has that frame, and the answer is its rectangle;
            // Wine leaves a window the frame of its own density when it is
            // sent WM_DPICHANGED, so the frame is checked against the
            // system's word for it.
            const RECT framed = FrameAround(client, window, dpi);
            EXPECT_EQ(answer.cx, framed.right - framed.left) << "the answered width";
            EXPECT_EQ(answer.cy, framed.bottom - framed.top) << "the answered height";
            for (HWND control :
                 {moved.Label1.Handle(), moved.Edit1.Handle(), moved.Label2.Handle(),
                  moved.Edit2.Handle(), moved.Button2.Handle(), moved.Button3.Handle()}) {
                const RECT rect = ClientRectOf(control);
                EXPECT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= client.cx &&
                            rect.bottom <= client.cy)
                    << "a control at " << rect.left << "," << rect.top << "-" << rect.right << ","
                    << rect.bottom << " outside the client area " << client.cx << "x" << client.cy;
            }
            moved.Hide();
        }
    }
}

// On Windows the system gives a window the frame of its new density itself,
// and does not say whether before or after it sends WM_DPICHANGED. Here one
// more edge (WS_EX_CLIENTEDGE), which changes the frame on every Windows and
// Wine, stands for the new frame: in the window's styles when it answers
// WM_GETDPISCALEDSIZE, and either already there when it is told of the new
// density or added only once it has handled that. Either way its client area
// ends as the stored one at the new density.
void GiveNewFrame(HWND window, bool given) {
    const LONG_PTR exStyle = GetWindowLongPtrA(window, GWL_EXSTYLE);
    SetWindowLongPtrA(window, GWL_EXSTYLE,
                      given ? exStyle | WS_EX_CLIENTEDGE : exStyle & ~WS_EX_CLIENTEDGE);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TEST_F(FormLayout, AtANewDensityTheClientAreaFitsWhenEverTheSystemGivesTheNewFrame) {
    for (const bool frameFirst : {true, false}) {
        for (const int dpi : {120, 144, 192}) {
            SCOPED_TRACE(std::string(frameFirst ? "the frame before the message"
                                                : "the frame after the message") +
                         " at " + std::to_string(dpi) + " dpi");
            auto& moved = app->CreateForm<TTestForm>();
            const HWND window = moved.Handle();
            ShowWindow(window, SW_SHOWNOACTIVATE);
            GiveNewFrame(window, true);
            SIZE answer{0, 0};
            ASSERT_TRUE(
                SendMessageA(window, WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&answer)));
            if (!frameFirst)
                GiveNewFrame(window, false);
            RECT suggested{100, 80, 100 + answer.cx, 80 + answer.cy};
            SendMessageA(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                         reinterpret_cast<LPARAM>(&suggested));
            if (!frameFirst)
                GiveNewFrame(window, true);
            const SIZE client = ClientSize(window);
            EXPECT_EQ(client.cx, MulDiv(400, dpi, 96));
            EXPECT_EQ(client.cy, MulDiv(120, dpi, 96)) << "short by the frame's growth";
            EXPECT_EQ(moved.Left(), 100);
            EXPECT_EQ(moved.Top(), 80);
            moved.Hide();
        }
    }
}

// The layout rounds as MulDiv does, which the host has not.
TEST(Scale, TheLayoutsScaleIsMulDivs) {
    for (const int dpi : {96, 100, 120, 144, 168, 192, 216, 240, 288}) {
        for (int pixels = -600; pixels <= 600; ++pixels)
            ASSERT_EQ(ScaleToDpi(pixels, dpi), MulDiv(pixels, dpi, 96)) << pixels << " at " << dpi;
    }
}

// The system gives a window styles of its own beside those it was made with;
// the answer is in the frame of the styles the window has, whatever they are
// (here one more edge, which changes the frame on every Windows and Wine).
TEST_F(FormLayout, TheSizeAtANewDensityIsInTheFrameOfTheWindowsOwnStyles) {
    const HWND window = form->Handle();
    SetWindowLongPtrA(window, GWL_EXSTYLE,
                      GetWindowLongPtrA(window, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SIZE answer{0, 0};
    ASSERT_TRUE(SendMessageA(window, WM_GETDPISCALEDSIZE, 144, reinterpret_cast<LPARAM>(&answer)));
    const RECT framed = FrameAround(SIZE{600, 180}, window, 144);
    EXPECT_EQ(answer.cx, framed.right - framed.left);
    EXPECT_EQ(answer.cy, framed.bottom - framed.top);
}

// A label whose layout fails once armed, as an allocation may.
class TFailingLabel : public TLabel {
public:
    explicit TFailingLabel(TForm& parent) : TLabel(parent, {"Extra: ", {10, 100, 60, 13}}) {}
    bool Armed = false;

protected:
    TLayoutItem LayoutItem() const override {
        if (Armed)
            throw std::runtime_error("the measure failed");
        return TLabel::LayoutItem();
    }
};

// Asked for its size at another density, the form lays itself out there;
// when that fails, the error is reported and the form keeps its density and
// the font its controls show, which is still a font.
TEST_F(FormLayout, AMeasureThatFailsAtANewDensityLeavesTheFormAsItWas) {
    struct TFailingForm : TTestForm {
        TFailingLabel Label3{*this};
    };
    auto& failing = app->CreateForm<TFailingForm>();
    const HFONT font = failing.Font();
    TMessageBoxWatch watch;
    ASSERT_TRUE(watch.Hooked());
    failing.Label3.Armed = true;
    SIZE answer{0, 0};
    SendMessageA(failing.Handle(), WM_GETDPISCALEDSIZE, 144, reinterpret_cast<LPARAM>(&answer));
    failing.Label3.Armed = false;
    ASSERT_EQ(watch.Seen.size(), 1u) << "the failure was not reported";
    EXPECT_EQ(watch.Seen[0].text, "the measure failed");
    EXPECT_EQ(failing.Dpi(), ScreenDpi());
    EXPECT_EQ(failing.Font(), font);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(failing.Edit1.Handle(), WM_GETFONT, 0, 0)),
              font);
    LOGFONTA seen{};
    EXPECT_NE(GetObjectA(font, sizeof seen, &seen), 0) << "the controls' font was deleted";
}

TEST_F(FormLayout, FormDpiChangedRunsOnceTheFormHasBeenScaled) {
    struct TWatchingForm : TTestForm {
        // Notes the density and client width at the moment of the call. A call made before the
        // resizing would record the old width, and a second call would add a second entry.
        void FormDpiChanged() override { seen.push_back({Dpi(), ClientSize(Handle()).cx}); }
        std::vector<std::pair<int, int>> seen;
    };
    auto& watching = app->CreateForm<TWatchingForm>();
    EXPECT_TRUE(watching.seen.empty()); // not for the density it is made at
    RECT suggested{100, 80, 900, 400};
    SendMessageA(watching.Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(watching.seen, (std::vector<std::pair<int, int>>{{144, 600}}));
}

} // namespace
