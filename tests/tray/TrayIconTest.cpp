// The notification-area icon against a recording stand-in for the shell:
// what it asks of the shell and when, and which events the shell's mouse
// messages become.
#include "TrayIcon.h"

#include "Application.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TShellCall {
    DWORD message;
    NOTIFYICONDATAA data;
};

std::vector<TShellCall> ShellCalls;

BOOL WINAPI RecordShellCall(DWORD message, PNOTIFYICONDATAA data) {
    ShellCalls.push_back({message, *data});
    return TRUE;
}

std::vector<DWORD> Messages() {
    std::vector<DWORD> messages;
    for (const auto& call : ShellCalls)
        messages.push_back(call.message);
    return messages;
}

class TrayIcon : public ::testing::Test {
protected:
    void SetUp() override {
        app.emplace("Ostrelle");
        saved = TrayShellNotifyIcon;
        TrayShellNotifyIcon = &RecordShellCall;
        ShellCalls.clear();
        tray.emplace();
    }
    void TearDown() override {
        tray.reset();
        TrayShellNotifyIcon = saved;
    }

    void Callback(UINT mouseMessage) {
        SendMessageA(tray->WindowHandle(), TrayCallbackMessage, 0, mouseMessage);
    }

    std::optional<TApplication> app;
    std::optional<TTrayIcon> tray;
    decltype(TrayShellNotifyIcon) saved = nullptr;
};

TEST_F(TrayIcon, StartsInactiveAndTellsTheShellNothing) {
    EXPECT_FALSE(tray->Active());
    EXPECT_TRUE(tray->Icon().Empty());
    EXPECT_EQ(tray->ToolTip(), "");
    EXPECT_EQ(tray->Hint(), "");
    tray.reset();
    EXPECT_TRUE(ShellCalls.empty());
}

TEST_F(TrayIcon, TheRecordNamesTheHiddenWindowTheCallbackIconAndTip) {
    TIcon picture;
    ASSERT_TRUE(picture.LoadFromResource(GetModuleHandleA(nullptr), IDI_OSTRELLE, 16));
    tray->SetIcon(picture);
    tray->SetHint("Ostrelle relays sound");
    tray->SetActive(true);

    ASSERT_EQ(Messages(), std::vector<DWORD>{NIM_ADD});
    const NOTIFYICONDATAA& data = ShellCalls[0].data;
    // The first version of the record: 88 bytes for 32-bit programs, 104 for 64-bit ones.
    EXPECT_EQ(data.cbSize, sizeof(void*) == 8 ? 104u : 88u);
    EXPECT_EQ(data.hWnd, tray->WindowHandle());
    EXPECT_EQ(data.uID, 0u);
    EXPECT_EQ(data.uFlags, 7u);
    EXPECT_EQ(data.uCallbackMessage, 1025u);
    EXPECT_EQ(data.hIcon, tray->Icon().Handle());
    EXPECT_NE(data.hIcon, nullptr);
    EXPECT_STREQ(data.szTip, "Ostrelle relays sound");

    // The shell's messages come to a hidden top-level window.
    EXPECT_FALSE(IsWindowVisible(data.hWnd));
    EXPECT_EQ(GetAncestor(data.hWnd, GA_PARENT), GetDesktopWindow());
}

TEST_F(TrayIcon, ActivatingTwiceAddsOnceAndAnEmptyToolTipIsReappliedAfterwards) {
    tray->SetActive(true);
    tray->SetActive(true);
    EXPECT_EQ(Messages(), std::vector<DWORD>{NIM_ADD});
    app->ProcessMessages();
    EXPECT_EQ(Messages(), (std::vector<DWORD>{NIM_ADD, NIM_MODIFY}));
    EXPECT_TRUE(tray->Active());
}

TEST_F(TrayIcon, WithAToolTipNothingFollowsTheAdd) {
    tray->SetToolTip("Ostrelle");
    tray->SetActive(true);
    app->ProcessMessages();
    EXPECT_EQ(Messages(), std::vector<DWORD>{NIM_ADD});
}

TEST_F(TrayIcon, DeactivatingRemovesTheIconOnceWithTheLastRecord) {
    tray->SetActive(true);
    tray->SetHint("last");
    tray->SetActive(false);
    tray->SetActive(false);
    EXPECT_EQ(Messages(), (std::vector<DWORD>{NIM_ADD, NIM_MODIFY, NIM_DELETE}));
    EXPECT_EQ(ShellCalls.back().data.hWnd, tray->WindowHandle());
    EXPECT_STREQ(ShellCalls.back().data.szTip, "last");
    tray.reset();
    EXPECT_EQ(ShellCalls.size(), 3u); // nothing more on destruction
}

TEST_F(TrayIcon, DestroyingAnActiveIconRemovesIt) {
    tray->SetActive(true);
    const HWND window = tray->WindowHandle();
    tray.reset();
    ASSERT_EQ(Messages(), (std::vector<DWORD>{NIM_ADD, NIM_DELETE}));
    EXPECT_EQ(ShellCalls.back().data.hWnd, window);
    EXPECT_EQ(ShellCalls.back().data.uID, 0u);
}

TEST_F(TrayIcon, ChangesWhileInactiveAreKeptButNotSent) {
    TIcon picture;
    ASSERT_TRUE(picture.LoadFromResource(GetModuleHandleA(nullptr), IDI_OSTRELLE, 16));
    tray->SetHint("hint");
    tray->SetToolTip("tip");
    tray->SetIcon(picture);
    EXPECT_TRUE(ShellCalls.empty());
    tray->SetActive(true);
    ASSERT_EQ(Messages(), std::vector<DWORD>{NIM_ADD});
    EXPECT_STREQ(ShellCalls[0].data.szTip, "hint");
    EXPECT_EQ(ShellCalls[0].data.hIcon, tray->Icon().Handle());
}

struct TCutCase {
    std::size_t given;
    std::size_t kept;
};

TEST_F(TrayIcon, TheHintIsCutTo60CharactersAndReachesTheShell) {
    tray->SetToolTip("keeps the add quiet");
    tray->SetActive(true);
    for (const TCutCase c : {TCutCase{0, 0}, {1, 1}, {59, 59}, {60, 60}, {61, 60}, {200, 60}}) {
        SCOPED_TRACE(c.given);
        tray->SetHint("x");
        const std::string hint(c.given, 'h');
        ShellCalls.clear();
        tray->SetHint(hint);
        EXPECT_EQ(tray->Hint(), hint.substr(0, c.kept));
        ASSERT_EQ(Messages(), std::vector<DWORD>{NIM_MODIFY});
        EXPECT_EQ(std::string(ShellCalls[0].data.szTip), hint.substr(0, c.kept));
    }
}

TEST_F(TrayIcon, TheToolTipIsCutTo62CharactersAndKeptFromTheShell) {
    tray->SetHint("shown");
    tray->SetToolTip("keeps the add quiet");
    tray->SetActive(true);
    for (const TCutCase c : {TCutCase{0, 0}, {61, 61}, {62, 62}, {63, 62}, {300, 62}}) {
        SCOPED_TRACE(c.given);
        const std::string tip(c.given, 't');
        ShellCalls.clear();
        tray->SetToolTip(tip);
        EXPECT_EQ(tray->ToolTip(), tip.substr(0, c.kept));
        ASSERT_EQ(Messages(), std::vector<DWORD>{NIM_MODIFY});
        EXPECT_STREQ(ShellCalls[0].data.szTip, "shown");
    }
}

TEST_F(TrayIcon, AnUnchangedHintSendsNothingAnUnchangedToolTipIsSentAgain) {
    tray->SetHint("same");
    tray->SetToolTip("same");
    tray->SetActive(true);
    ShellCalls.clear();
    tray->SetHint("same");
    EXPECT_TRUE(ShellCalls.empty());
    tray->SetToolTip("same");
    EXPECT_EQ(Messages(), std::vector<DWORD>{NIM_MODIFY});
}

TEST_F(TrayIcon, SettingAnIconCopiesItsPictureSettingItsOwnDoesNothing) {
    tray->SetToolTip("quiet");
    tray->SetActive(true);
    ShellCalls.clear();
    TIcon picture;
    ASSERT_TRUE(picture.LoadFromResource(GetModuleHandleA(nullptr), IDI_OSTRELLE, 16));
    tray->SetIcon(picture);
    ASSERT_EQ(Messages(), std::vector<DWORD>{NIM_MODIFY});
    EXPECT_NE(tray->Icon().Handle(), picture.Handle());
    EXPECT_EQ(ShellCalls[0].data.hIcon, tray->Icon().Handle());

    ShellCalls.clear();
    tray->SetIcon(tray->Icon());
    EXPECT_TRUE(ShellCalls.empty());
}

TEST_F(TrayIcon, TheIconIsAddedAgainWhenTheTaskbarIsCreatedOnlyWhileActive) {
    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    tray->SetToolTip("quiet");
    // The shell broadcasts it to every top-level window.
    PostMessageA(HWND_BROADCAST, taskbarCreated, 0, 0);
    app->ProcessMessages();
    EXPECT_TRUE(ShellCalls.empty());

    tray->SetActive(true);
    ShellCalls.clear();
    PostMessageA(HWND_BROADCAST, taskbarCreated, 0, 0);
    app->ProcessMessages();
    ASSERT_EQ(Messages(), std::vector<DWORD>{NIM_ADD});
    EXPECT_EQ(ShellCalls[0].data.hWnd, tray->WindowHandle());

    tray->SetActive(false);
    ShellCalls.clear();
    PostMessageA(HWND_BROADCAST, taskbarCreated, 0, 0);
    app->ProcessMessages();
    EXPECT_TRUE(ShellCalls.empty());
}

// A shell that keeps whether the icon is there and is busy for the first
// adds: it refuses them and, like a call that timed out, may have added the
// icon all the same.
struct TBusyShell {
    int refusals = 0; // < 0: every add
    bool addsWhenRefusing = false;
    bool present = false;
};
TBusyShell Busy;

BOOL WINAPI BusyShellCall(DWORD message, PNOTIFYICONDATAA data) {
    ShellCalls.push_back({message, *data});
    switch (message) {
    case NIM_ADD:
        if (Busy.present)
            return FALSE;
        if (Busy.refusals != 0) {
            if (Busy.refusals > 0)
                --Busy.refusals;
            Busy.present = Busy.addsWhenRefusing;
            return FALSE;
        }
        Busy.present = true;
        return TRUE;
    case NIM_MODIFY:
        return Busy.present;
    case NIM_DELETE:
        return std::exchange(Busy.present, false);
    }
    return FALSE;
}

class TrayIconBusyShell : public TrayIcon {
protected:
    void SetUp() override {
        TrayIcon::SetUp();
        TrayShellNotifyIcon = &BusyShellCall;
        Busy = TBusyShell{};
        tray->SetToolTip("Ostrelle"); // no tip refresh among the calls
    }
    void Tick() { SendMessageA(tray->WindowHandle(), WM_TIMER, AddRetryTimerId, 0); }
    bool TimerWasSet() { return KillTimer(tray->WindowHandle(), AddRetryTimerId) != FALSE; }
};

struct TBusyCase {
    const char* name;
    TBusyShell shell;
    int ticks;
    std::vector<DWORD> calls;
    bool present;
};

std::vector<DWORD> Repeated(std::vector<DWORD> calls, int times) {
    std::vector<DWORD> all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), calls.begin(), calls.end());
    return all;
}

const TBusyCase BusyCases[] = {
    {"two adds refused: the third takes, and no more follow",
     {2, false, false},
     4,
     {NIM_ADD, NIM_MODIFY, NIM_ADD, NIM_MODIFY, NIM_ADD},
     true},
    {"an add refused that added the icon all the same: nothing is tried again",
     {1, true, false},
     3,
     {NIM_ADD, NIM_MODIFY},
     true},
    {"a shell that never takes it: the tries end",
     {-1, false, false},
     AddRetries + 3,
     Repeated({NIM_ADD, NIM_MODIFY}, AddRetries + 1),
     false},
};

// What makes the component add its icon: the start (at sign-in the shell may
// refuse the add while it starts programs, and no "TaskbarCreated" follows),
// or the shell's own restart, after which it may be as busy.
enum class TAddTrigger { Start, ShellRestart };

// The icon is added again, a bounded number of times, until the shell has it,
// after a restart of the shell as after the start.
TEST_F(TrayIconBusyShell, ARefusedAddIsTriedAgainUntilTheShellHasTheIcon) {
    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    for (const TAddTrigger trigger : {TAddTrigger::Start, TAddTrigger::ShellRestart})
        for (const TBusyCase& c : BusyCases) {
            SCOPED_TRACE(std::string(trigger == TAddTrigger::Start ? "after the start: "
                                                                   : "after a shell restart: ") +
                         c.name);
            tray.emplace();
            tray->SetToolTip("Ostrelle");
            if (trigger == TAddTrigger::ShellRestart) {
                Busy = TBusyShell{};
                tray->SetActive(true);
                ASSERT_TRUE(Busy.present);
            }
            // The shell as it is now: for a restarted one, without the icon.
            Busy = c.shell;
            ShellCalls.clear();
            if (trigger == TAddTrigger::Start)
                tray->SetActive(true);
            else
                SendMessageA(tray->WindowHandle(), taskbarCreated, 0, 0);
            for (int i = 0; i < c.ticks; ++i)
                Tick();
            EXPECT_EQ(Messages(), c.calls);
            EXPECT_EQ(Busy.present, c.present);
            EXPECT_TRUE(tray->Active());
            EXPECT_FALSE(TimerWasSet()) << "the tries did not stop";
        }
}

TEST_F(TrayIconBusyShell, NoTriesFollowOnceTheIconIsNoLongerWanted) {
    Busy.refusals = -1;
    tray->SetActive(true);
    tray->SetActive(false);
    Tick();
    EXPECT_EQ(Messages(), (std::vector<DWORD>{NIM_ADD, NIM_MODIFY, NIM_DELETE}));
    EXPECT_FALSE(TimerWasSet());
}

// The tries come from a timer of the hidden window, which the message loop
// serves.
TEST_F(TrayIconBusyShell, TheTryAgainComesByItselfALittleLater) {
    Busy.refusals = 1;
    tray->SetActive(true);
    ASSERT_FALSE(Busy.present);
    const DWORD giveUp = GetTickCount() + 20 * AddRetryInterval;
    while (!Busy.present && GetTickCount() < giveUp) {
        app->ProcessMessages();
        Sleep(10);
    }
    EXPECT_TRUE(Busy.present) << "no add was tried again";
    EXPECT_EQ(Messages(), (std::vector<DWORD>{NIM_ADD, NIM_MODIFY, NIM_ADD}));
}

class TrayEvents : public TrayIcon {
protected:
    void SetUp() override {
        TrayIcon::SetUp();
        tray->OnClick = [this](void* sender) { Record(sender, "click"); };
        tray->OnDblClick = [this](void* sender) { Record(sender, "dblclick"); };
        tray->OnRightClick = [this](void* sender, TMouseButton button, TShiftState shift, int x,
                                    int y) {
            Record(sender, "right");
            rightButton = button;
            rightShift = shift;
            rightAt = {x, y};
            menuGoneBeforeRightClick = !IsWindowVisible(FindWindowA("#32768", nullptr));
            MSG nullMessage;
            nullPosted =
                PeekMessageA(&nullMessage, app->Handle(), WM_NULL, WM_NULL, PM_NOREMOVE) != FALSE;
        };
    }
    void Record(void* sender, const char* what) {
        log.push_back(sender == &*tray ? what : "wrong sender");
    }

    std::vector<std::string> log;
    TMouseButton rightButton = mbLeft;
    TShiftState rightShift;
    POINT rightAt{-1, -1};
    bool menuGoneBeforeRightClick = false;
    bool nullPosted = false;
};

TEST_F(TrayEvents, ADoubleClickIsAClickADoubleClickAndAClick) {
    for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
        Callback(message);
    EXPECT_EQ(log, (std::vector<std::string>{"click", "dblclick", "click"}));
}

TEST_F(TrayEvents, OtherMouseMessagesRaiseNothing) {
    for (UINT message : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK,
                         WM_MBUTTONDOWN, WM_MBUTTONUP, WM_CONTEXTMENU})
        Callback(message);
    EXPECT_TRUE(log.empty());
}

TEST_F(TrayEvents, TheIconIdentifierIsNotLookedAt) {
    SendMessageA(tray->WindowHandle(), TrayCallbackMessage, 7, WM_LBUTTONUP);
    EXPECT_EQ(log, std::vector<std::string>{"click"});
}

TEST_F(TrayEvents, WithoutHandlersNothingHappens) {
    tray->OnClick = nullptr;
    tray->OnDblClick = nullptr;
    tray->OnRightClick = nullptr;
    for (UINT message : {WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONUP})
        Callback(message);
    EXPECT_TRUE(log.empty());
}

TEST_F(TrayEvents, ARightClickWithoutAMenuReportsTheRightButtonWhereTheCursorIs) {
    ASSERT_TRUE(SetCursorPos(321, 234));
    POINT cursor{};
    GetCursorPos(&cursor);
    Callback(WM_RBUTTONUP);
    EXPECT_EQ(log, std::vector<std::string>{"right"});
    EXPECT_EQ(rightButton, mbRight);
    EXPECT_TRUE(rightShift.none());
    EXPECT_EQ(rightAt.x, cursor.x);
    EXPECT_EQ(rightAt.y, cursor.y);
}

// Chooses the menu's first item once the menu is open: the menu's own loop
// handles the timer and then the keys. A named procedure, since a lambda
// would not have the timer procedure's calling convention on 32 bits.
void CALLBACK ChooseFirstItemOnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    HWND menu = FindWindowA("#32768", nullptr);
    if (!menu || !IsWindowVisible(menu))
        return;
    KillTimer(nullptr, id);
    PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
}

void ChooseFirstItemWhenOpen() {
    SetTimer(nullptr, 0, 20, &ChooseFirstItemOnTimer);
}

TEST_F(TrayEvents, ARightClickShowsTheMenuFirstAndReportsTheClickAfterItClosed) {
    TPopupMenu menu;
    TMenuItem& exit = menu.Add("E&xit");
    POINT menuAt{-1, -1};
    HWND foregroundDuringMenu = nullptr;
    exit.OnClick = [&](void*) {
        log.push_back("exit");
        foregroundDuringMenu = GetForegroundWindow();
    };
    tray->PopupMenu = &menu;
    ASSERT_TRUE(SetCursorPos(300, 200));
    GetCursorPos(&menuAt);

    ChooseFirstItemWhenOpen();
    Callback(WM_RBUTTONUP);

    EXPECT_EQ(log, (std::vector<std::string>{"exit", "right"}));
    EXPECT_TRUE(menuGoneBeforeRightClick);
    EXPECT_TRUE(nullPosted);
    EXPECT_EQ(foregroundDuringMenu, app->Handle());
    // The position read before the menu, whatever the cursor did since.
    EXPECT_EQ(rightAt.x, menuAt.x);
    EXPECT_EQ(rightAt.y, menuAt.y);
}

TEST_F(TrayEvents, TheToolTipRefreshAndTheCallbackAreAnsweredWithZero) {
    EXPECT_EQ(SendMessageA(tray->WindowHandle(), TipRefreshMessage, 0, 0), 0);
    EXPECT_EQ(SendMessageA(tray->WindowHandle(), TrayCallbackMessage, 0, WM_LBUTTONUP), 0);
}

} // namespace
