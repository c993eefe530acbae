// The controls and the small pieces: drop-down lists, pop-up menus, icons
// and hidden utility windows.
#include "TestForm.h"

#include "Icon.h"
#include "Menu.h"
#include "UtilityWindow.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// Drives real Win32 controls, menus, icons and windows and compares what Windows reports with what
// the wrappers say. The fixture builds a new application and one form for each test, in that
// order, since the form is made through the application. PopupMenus adds a two-item menu whose
// handlers write to a log. The menu tests must arrange their keys before opening the menu, because
// control comes back only once it has closed. The icon tests need neither application nor form.
class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        app.emplace("Ostrelle");
        form = &app->CreateForm<TTestForm>();
    }
    std::optional<TApplication> app;
    TTestForm* form = nullptr;
};

struct TFindCase {
    const char* text;
    int found;
};

const TFindCase FindCases[] = {
    {"Speakers", 0},   {"SPEAKERS", 0},  {"speakers 2", 1}, {"Speak", -1},
    {"Speakers ", -1}, {"Cable Out", 2}, {"", -1},          {"Line Out", -1},
};

TEST_F(Controls, FindExactMatchesWholeItemsIgnoringCase) {
    for (const char* item : {"Speakers", "Speakers 2", "Cable Out"})
        form->Edit1.AddItem(item);
    // The table's indexes rest on the order of the three items above. "speakers 2" must give 1
    // although item 0 is a prefix of it, "Speak" gives -1 because a prefix alone is no match, and
    // the trailing space in "Speakers " is not trimmed.
    for (const auto& c : FindCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(form->Edit1.FindExact(c.text), c.found);
    }
}

// An empty list, new or cleared, has no items at all, so nothing can be
// selected in it.
TEST_F(Controls, AnEmptyListHasNoItems) {
    EXPECT_EQ(form->Edit1.ItemCount(), 0);
    EXPECT_TRUE(form->Edit1.Items().empty());
    form->Edit1.AddItem("Speakers");
    form->Edit1.SetItemIndex(0);
    EXPECT_EQ(form->Edit1.ItemCount(), 1);
    form->Edit1.Clear();
    EXPECT_EQ(form->Edit1.ItemCount(), 0);
    EXPECT_TRUE(form->Edit1.Items().empty());
    form->Edit1.SetItemIndex(0);
    EXPECT_EQ(form->Edit1.ItemIndex(), -1);
    EXPECT_EQ(form->Edit1.Text(), "");
}

TEST_F(Controls, ADropDownListKeepsItsItemsInOrderAndGivesTheSelectedText) {
    for (const char* item : {"Speakers", "", "Cable Out"})
        form->Edit1.AddItem(item);
    EXPECT_EQ(form->Edit1.Items(), (std::vector<std::string>{"Speakers", "", "Cable Out"}));
    EXPECT_EQ(form->Edit1.ItemIndex(), -1);
    EXPECT_EQ(form->Edit1.Text(), "");

    form->Edit1.SetItemIndex(2);
    EXPECT_EQ(form->Edit1.ItemIndex(), 2);
    EXPECT_EQ(form->Edit1.Text(), "Cable Out");

    // Valid indexes are 0 to 2, so 3 is just past the end. Index 2 is selected again before each
    // value, so that each one has a real selection to clear.
    for (int outside : {3, -1, -5}) {
        form->Edit1.SetItemIndex(2);
        form->Edit1.SetItemIndex(outside);
        EXPECT_EQ(form->Edit1.ItemIndex(), -1) << outside;
        EXPECT_EQ(form->Edit1.Text(), "");
    }
    EXPECT_TRUE(GetWindowLongPtrA(form->Edit1.Handle(), GWL_STYLE) & CBS_DROPDOWNLIST);
}

// The form lays a list out leaving it room beside its text field for its
// frame and arrow button, as the system's sizes tell it: no less than the
// list really takes, or its widest item would be cut.
TEST_F(Controls, AListTakesNoMoreBesideItsTextFieldThanTheLayoutLeavesIt) {
    form->Edit1.AddItem("A device with a name long enough to widen its list, and more");
    for (HWND list : {form->Edit1.Handle(), form->Edit2.Handle()}) {
        RECT window{};
        GetWindowRect(list, &window);
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetComboBoxInfo(list, &info));
        const LONG taken = (window.right - window.left) - (info.rcItem.right - info.rcItem.left);
        EXPECT_GE(TComboBox::ChromeAt(form->Dpi()), taken);
        EXPECT_GT(TComboBox::ChromeAt(form->Dpi()), 0);
    }
}

// Chooses from the pop-up menu as a user would, once it is open: the menu's
// own loop handles the timer and then the keys.
std::vector<WPARAM> PendingMenuKeys;

// Runs on every timer tick until the menu is on screen. An early return leaves the timer alive, so
// the next tick tries again; killing it before posting makes sure the keys go out once.
void CALLBACK PressWhenMenuOpen(HWND, UINT, UINT_PTR id, DWORD) {
    HWND menu = FindWindowA("#32768", nullptr);
    if (!menu || !IsWindowVisible(menu))
        return;
    KillTimer(nullptr, id);
    for (WPARAM key : PendingMenuKeys)
        PostMessageA(menu, WM_KEYDOWN, key, 0);
}

void ChooseWhenOpen(std::vector<WPARAM> keys) {
    // A timer callback has no parameter for the caller's data, so the keys are handed over in a
    // global.
    PendingMenuKeys = std::move(keys);
    // Without a window, SetTimer ignores the id given here and makes its own, which the callback
    // receives and needs to stop the timer.
    SetTimer(nullptr, 0, 20, &PressWhenMenuOpen);
}

class PopupMenus : public Controls {
protected:
    void SetUp() override {
        Controls::SetUp();
        TMenuItem& first = menu.Add("E&xit");
        TMenuItem& second = menu.Add("Other");
        // The handlers keep references to the items, so an item must stay at its address when the
        // menu grows.
        first.OnClick = [this, &first](void* sender) { Chosen(sender == &first ? "first" : "?"); };
        second.OnClick = [this, &second](void* sender) {
            Chosen(sender == &second ? "second" : "?");
        };
    }
    void Chosen(const char* what) {
        log.push_back(what);
        // The menu has closed before the item's handler runs.
        HWND open = FindWindowA("#32768", nullptr);
        menuOpenDuringClick = open && IsWindowVisible(open);
    }
    TPopupMenu menu;
    std::vector<std::string> log;
    // Starts as true, so the check for a closed menu passes only if a handler has run and set it
    // to false.
    bool menuOpenDuringClick = true;
};

TEST_F(PopupMenus, TheChosenItemsHandlerRunsAfterTheMenuHasClosed) {
    // The first Down highlights item one, the second Down item two, and Return chooses it, hence
    // "second" alone in the log.
    ChooseWhenOpen({VK_DOWN, VK_DOWN, VK_RETURN});
    menu.Popup(200, 200);
    EXPECT_EQ(log, std::vector<std::string>{"second"});
    EXPECT_FALSE(menuOpenDuringClick);
}

TEST_F(PopupMenus, AClosedMenuWithoutAChoiceRunsNothing) {
    ChooseWhenOpen({VK_ESCAPE});
    menu.Popup(200, 200);
    EXPECT_TRUE(log.empty());
}

TEST_F(PopupMenus, TheOwnerGetsAMessageAfterTheMenuHasGone) {
    ChooseWhenOpen({VK_ESCAPE});
    menu.Popup(200, 200);
    MSG message;
    EXPECT_TRUE(PeekMessageA(&message, app->Handle(), WM_NULL, WM_NULL, PM_REMOVE));
}

// GetIconInfo hands out new copies of both bitmaps, which the caller must delete. A null icon
// gives 0 by 0.
SIZE IconSize(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return {0, 0};
    BITMAP bitmap{};
    GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return {bitmap.bmWidth, bitmap.bmHeight};
}

TEST(Icons, AssignCopiesThePictureAndAnEmptySourceEmpties) {
    TIcon source;
    ASSERT_TRUE(source.LoadFromResource(GetModuleHandleA(nullptr), IDI_OSTRELLE, 16));
    TIcon copy;
    EXPECT_TRUE(copy.Empty());
    ASSERT_TRUE(copy.Assign(source));
    EXPECT_FALSE(copy.Empty());
    EXPECT_NE(copy.Handle(), source.Handle());
    EXPECT_EQ(IconSize(copy.Handle()).cx, 16);

    source.SetHandle(nullptr); // the copy is its own
    EXPECT_EQ(IconSize(copy.Handle()).cx, 16);

    TIcon empty;
    // Assigning an empty icon counts as success and drops the picture held before.
    ASSERT_TRUE(copy.Assign(empty));
    EXPECT_TRUE(copy.Empty());
}

TEST(Icons, AMissingResourceLeavesTheIconAsItWas) {
    TIcon icon;
    ASSERT_TRUE(icon.LoadFromResource(GetModuleHandleA(nullptr), IDI_OSTRELLE, 32));
    HICON before = icon.Handle();
    EXPECT_FALSE(icon.LoadFromResource(GetModuleHandleA(nullptr), 999, 32));
    EXPECT_EQ(icon.Handle(), before);
}

TEST_F(Controls, AUtilityWindowIsAHiddenTopLevelWindowThatHearsBroadcasts) {
    // Registering the name gives a number that is the same for the whole session and clashes with
    // no ordinary message, which matters because the broadcast reaches other programs' windows
    // too.
    const UINT broadcast = RegisterWindowMessageA("OstrelleWinuiTestBroadcast");
    std::vector<UINT> heard;
    // The handler writes to the vector by reference, so the vector is declared first and outlives
    // the window.
    TUtilityWindow window([&](HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
        heard.push_back(message);
        return DefWindowProcA(handle, message, wParam, lParam);
    });
    // Every message from the start of its creation on.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), static_cast<UINT>(WM_NCCREATE));
    EXPECT_FALSE(IsWindowVisible(window.Handle()));
    // A message-only window would have the message parent instead.
    EXPECT_EQ(GetAncestor(window.Handle(), GA_PARENT), GetDesktopWindow());

    heard.clear();
    // A broadcast is posted to top-level windows only, so hearing it once also confirms what kind
    // of window this is. ProcessMessages then dispatches it.
    PostMessageA(HWND_BROADCAST, broadcast, 0, 0);
    app->ProcessMessages();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), broadcast), 1);
}

} // namespace
