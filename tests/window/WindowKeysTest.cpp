// The window's keys: Enter saves and exits from either list or from
// "&Save and Exit", presses "Cancel" when that has the focus; Esc hides.
#include "WindowFixture.h"

namespace {

enum class TOutcome { SavedAndEnded, Hidden };

struct TKeyCase {
    const char* focus;
    WPARAM key;
    TOutcome outcome;
};

const TKeyCase KeyCases[] = {
    {"Edit1", VK_RETURN, TOutcome::SavedAndEnded},   {"Edit2", VK_RETURN, TOutcome::SavedAndEnded},
    {"Button2", VK_RETURN, TOutcome::SavedAndEnded}, {"Button3", VK_RETURN, TOutcome::Hidden},
    {"Edit1", VK_ESCAPE, TOutcome::Hidden},          {"Edit2", VK_ESCAPE, TOutcome::Hidden},
    {"Button2", VK_ESCAPE, TOutcome::Hidden},        {"Button3", VK_ESCAPE, TOutcome::Hidden},
};

TEST_F(WindowTest, EnterAndEscDoWhatTheFocusedControlCallsFor) {
    for (const TKeyCase& c : KeyCases) {
        SCOPED_TRACE(std::string(c.focus) + (c.key == VK_RETURN ? " Enter" : " Esc"));
        WriteSettings(std::nullopt);
        CreateAndStart();
        ClickTray();
        form->Edit1.SetItemIndex(DeviceItem("Speakers"));
        form->Edit2.SetItemIndex(1);
        const std::string name = c.focus;
        const HWND control = name == "Edit1"     ? form->Edit1.Handle()
                             : name == "Edit2"   ? form->Edit2.Handle()
                             : name == "Button2" ? form->Button2.Handle()
                                                 : form->Button3.Handle();
        Focus(control);
        ASSERT_EQ(GetFocus(), control);

        Press(c.key);

        EXPECT_FALSE(form->Visible());
        if (c.outcome == TOutcome::SavedAndEnded) {
            EXPECT_EQ(Settings(), std::string("OutDevice=Speakers\r\nFormat=1\r\n"));
            EXPECT_TRUE(ExitRequested);
            EXPECT_TRUE(QuitRequested());
        } else {
            EXPECT_EQ(Settings(), std::nullopt);
            EXPECT_FALSE(ExitRequested);
            EXPECT_FALSE(QuitRequested());
        }
    }
}

} // namespace
