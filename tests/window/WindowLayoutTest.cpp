// The settings window as it is built: its frame and caption, each
// component's kind, text and place, the tab order, the default and cancel
// buttons, the tray icon, its menu and the pump timer. The expected values
// are the window's design (pixels at 96 pixels per inch, scaled to the
// screen), written out here, not read from the table the window is built
// from.
#include "WindowFixture.h"

#include "ClientRect.h"

namespace {

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

LONG_PTR StyleOf(HWND window) {
    return GetWindowLongPtrA(window, GWL_STYLE);
}

TEST_F(WindowTest, IsAFixedWindowWithOnlyTheCloseBoxAndTheDesignedClientArea) {
    WriteSettings(std::nullopt);
    Create();
    EXPECT_EQ(TextOf(form->Handle()), "Ostrelle");
    RECT client{};
    GetClientRect(form->Handle(), &client);
    EXPECT_EQ(client.right, Scaled(516));
    EXPECT_EQ(client.bottom, Scaled(130));

    const LONG_PTR style = StyleOf(form->Handle());
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_EQ(GetClassLongPtrA(form->Handle(), GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);

    // The framework's "Default" font: the system's message face, height -11.
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    LOGFONTA font{};
    GetObjectA(form->Font(), sizeof font, &font);
    EXPECT_EQ(font.lfHeight, Scaled(-11));
    EXPECT_STREQ(font.lfFaceName, metrics.lfMessageFont.lfFaceName);
}

struct TComponentCase {
    const char* name;
    HWND (*window)(TForm1&);
    const char* className;
    const char* text;
    TBounds bounds; // Height 0: a list's closed height follows its font
};

const TComponentCase ComponentCases[] = {
    {"Label1",
     [](TForm1& f) { return f.Label1.Handle(); },
     "Static",
     "Audio Output Device: ",
     {13, 18, 105, 13}},
    {"Edit1", [](TForm1& f) { return f.Edit1.Handle(); }, "ComboBox", "", {120, 14, 345, 0}},
    {"Label2",
     [](TForm1& f) { return f.Label2.Handle(); },
     "Static",
     "Audio Format: ",
     {50, 50, 68, 13}},
    {"Edit2", [](TForm1& f) { return f.Edit2.Handle(); }, "ComboBox", "", {120, 48, 145, 0}},
    {"Button2",
     [](TForm1& f) { return f.Button2.Handle(); },
     "Button",
     "&Save and Exit",
     {112, 88, 107, 25}},
    {"Button3",
     [](TForm1& f) { return f.Button3.Handle(); },
     "Button",
     "Cancel",
     {312, 88, 75, 25}},
};

TEST_F(WindowTest, EachComponentHasItsKindTextAndDesignedPlace) {
    WriteSettings(std::nullopt);
    Create();
    for (const TComponentCase& c : ComponentCases) {
        SCOPED_TRACE(c.name);
        const HWND window = c.window(*form);
        EXPECT_EQ(ClassOf(window), c.className);
        EXPECT_EQ(TextOf(window), c.text);
        const RECT rect = ClientRectOf(window);
        const int right = Scaled(c.bounds.Left + c.bounds.Width);
        EXPECT_EQ(rect.top, Scaled(c.bounds.Top));
        EXPECT_EQ(rect.right, right);
        if (c.bounds.Height) {
            EXPECT_EQ(rect.bottom, Scaled(c.bounds.Top + c.bounds.Height));
        }
        if (c.className == std::string("Static")) {
            // Right-aligned; in a wider font than the design's a label grows
            // to the left, never past its right edge.
            EXPECT_TRUE(StyleOf(window) & SS_RIGHT);
            EXPECT_LE(rect.left, Scaled(c.bounds.Left));
        } else {
            EXPECT_EQ(rect.left, Scaled(c.bounds.Left));
        }
        if (c.className == std::string("ComboBox")) {
            EXPECT_EQ(StyleOf(window) & 3, CBS_DROPDOWNLIST);
        }
    }
}

TEST_F(WindowTest, TabGoesFromTheDeviceListToSaveToCancelToTheFormatList) {
    WriteSettings(std::nullopt);
    CreateAndStart();
    ClickTray();
    Focus(form->Edit1.Handle());
    ASSERT_EQ(GetFocus(), form->Edit1.Handle());
    const std::pair<const char*, HWND> expected[] = {{"Button2", form->Button2.Handle()},
                                                     {"Button3", form->Button3.Handle()},
                                                     {"Edit2", form->Edit2.Handle()},
                                                     {"Edit1", form->Edit1.Handle()}};
    for (const auto& [name, next] : expected) {
        Press(VK_TAB);
        EXPECT_EQ(GetFocus(), next) << "expected " << name;
    }
    // The labels are not in the sequence.
    EXPECT_FALSE(StyleOf(form->Label1.Handle()) & WS_TABSTOP);
    EXPECT_FALSE(StyleOf(form->Label2.Handle()) & WS_TABSTOP);
}

TEST_F(WindowTest, SaveAndExitIsTheDefaultButtonAndCancelTheCancelButton) {
    WriteSettings(std::nullopt);
    Create();
    const LRESULT defId = SendMessageA(form->Handle(), DM_GETDEFID, 0, 0);
    EXPECT_EQ(HIWORD(defId), DC_HASDEFID);
    EXPECT_EQ(LOWORD(defId), GetDlgCtrlID(form->Button2.Handle()));
    EXPECT_EQ(StyleOf(form->Button2.Handle()) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(StyleOf(form->Button3.Handle()) & BS_TYPEMASK, BS_PUSHBUTTON);
    EXPECT_TRUE(form->Button2.Default());
    EXPECT_FALSE(form->Button2.Cancel());
    EXPECT_TRUE(form->Button3.Cancel());
    EXPECT_FALSE(form->Button3.Default());
}

TEST_F(WindowTest, TheTrayIconMenuAndPumpAreSetUpButNotStartedAtCreation) {
    WriteSettings(std::nullopt);
    Create();
    EXPECT_FALSE(form->TrayIcon1.Active());
    EXPECT_FALSE(form->TrayIcon1.Icon().Empty());
    EXPECT_EQ(form->TrayIcon1.Hint(), "");
    EXPECT_EQ(form->TrayIcon1.ToolTip(), "");
    EXPECT_EQ(form->TrayIcon1.PopupMenu, &form->PopupMenu1);
    ASSERT_EQ(form->PopupMenu1.Count(), 1u);
    EXPECT_EQ(&form->PopupMenu1.Item(0), &form->Exit1);
    EXPECT_EQ(form->Exit1.Caption(), "E&xit");

    EXPECT_FALSE(form->Timer1.Enabled());
    EXPECT_EQ(form->Timer1.Interval(), 5u);
    EXPECT_EQ(form->Timer1.Resolution(), 5u);
    EXPECT_TRUE(static_cast<bool>(form->Timer1.OnTimer()));
}

} // namespace
