// The application object: its window and the taskbar, the message loop and
// the main form's life, and errors raised by handlers.
#include "MessageBoxWatch.h"
#include "TestForm.h"
#include "UtilityWindow.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace {

class ApplicationLoop : public ::testing::Test {
protected:
    void SetUp() override { app.emplace("Ostrelle"); }
    std::optional<TApplication> app;
};

bool Owns(HWND owner, HWND window) {
    return GetWindow(window, GW_OWNER) == owner;
}

// The system's rules for a taskbar button: a visible window that is not
// owned and is not a tool window has one; an owned window has one only if it
// asks for it.
bool HasTaskbarButton(HWND window) {
    const auto exStyle = GetWindowLongPtrA(window, GWL_EXSTYLE);
    if (!IsWindowVisible(window) || (exStyle & WS_EX_TOOLWINDOW))
        return false;
    return !GetWindow(window, GW_OWNER) || (exStyle & WS_EX_APPWINDOW);
}

TEST_F(ApplicationLoop, TheApplicationWindowCarriesTheOnlyTaskbarButtonUntilItIsHidden) {
    auto& form = app->CreateForm<TTestForm>();
    bool buttonWhileShowing = false;
    bool formButton = true;
    bool buttonAfterHiding = true;
    form.OnShow = [&](TTestForm& f) {
        buttonWhileShowing = HasTaskbarButton(app->Handle());
        ShowWindow(app->Handle(), SW_HIDE);
        buttonAfterHiding = HasTaskbarButton(app->Handle());
        PostMessageA(f.Handle(), WM_CLOSE, 0, 0);
    };
    form.OnClose = [&](TTestForm& f, TCloseAction&) { formButton = HasTaskbarButton(f.Handle()); };
    app->Run();

    EXPECT_TRUE(buttonWhileShowing);
    EXPECT_FALSE(buttonAfterHiding);
    EXPECT_FALSE(formButton);
    EXPECT_TRUE(Owns(app->Handle(), form.Handle()));
    EXPECT_EQ(GetAncestor(app->Handle(), GA_PARENT), GetDesktopWindow());
    char title[64] = {};
    GetWindowTextA(app->Handle(), title, sizeof title);
    EXPECT_STREQ(title, "Ostrelle");
}

TEST_F(ApplicationLoop, RunShowsTheMainFormAndEndsWhenItCloses) {
    auto& form = app->CreateForm<TTestForm>();
    form.OnShow = [](TTestForm& f) { PostMessageA(f.Handle(), WM_CLOSE, 0, 0); };
    app->Run();
    EXPECT_EQ(form.Log, (std::vector<std::string>{"create", "show", "close"}));
    EXPECT_EQ(app->MainForm(), &form);
}

TEST_F(ApplicationLoop, AFormThatRefusesToCloseKeepsTheLoopGoing) {
    auto& form = app->CreateForm<TTestForm>();
    int asked = 0;
    form.OnShow = [](TTestForm& f) { PostMessageA(f.Handle(), WM_CLOSE, 0, 0); };
    form.OnClose = [&](TTestForm& f, TCloseAction& action) {
        if (++asked == 1) {
            action = caNone;
            // Still running: this message is handled, and closes it for good.
            PostMessageA(f.Handle(), WM_CLOSE, 0, 0);
        }
    };
    app->Run();
    EXPECT_EQ(asked, 2);
}

TEST_F(ApplicationLoop, AFormThatIsNotTheMainOneIsHiddenWhenItCloses) {
    auto& main = app->CreateForm<TTestForm>();
    auto& other = app->CreateForm<TTestForm>();
    other.Show();
    other.Close();
    EXPECT_FALSE(other.Visible());
    main.OnShow = [](TTestForm& f) { f.Close(); };
    app->Run();
    EXPECT_EQ(other.Log, (std::vector<std::string>{"create", "show", "close"}));
}

TEST_F(ApplicationLoop, FormShowRunsEachTimeTheFormIsShownButNotWhileItIsVisible) {
    auto& form = app->CreateForm<TTestForm>();
    form.Show();
    form.Show();
    form.Hide();
    form.Show();
    EXPECT_EQ(form.Log, (std::vector<std::string>{"create", "show", "show"}));
}

TEST_F(ApplicationLoop, ProcessMessagesLeavesTheQuitMessageForTheLoop) {
    auto& form = app->CreateForm<TTestForm>();
    form.OnShow = [this](TTestForm&) {
        app->Terminate();
        app->ProcessMessages();
    };
    app->Run(); // would never return if the quit message had been swallowed
    EXPECT_EQ(form.Log, (std::vector<std::string>{"create", "show"}));
}

// A box runs a message loop of its own; whatever closes the form only after
// the box has been read.
void CloseAfterEachBox(TMessageBoxWatch& watch, TForm& form) {
    watch.AfterEach = [&form] { PostMessageA(form.Handle(), WM_CLOSE, 0, 0); };
}

void PostClick(const TButton& button) {
    PostMessageA(GetParent(button.Handle()), WM_COMMAND, MAKEWPARAM(button.Id(), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button.Handle()));
}

TEST_F(ApplicationLoop, AnErrorInAHandlerIsShownAndTheLoopGoesOn) {
    TMessageBoxWatch watch;
    ASSERT_TRUE(watch.Hooked());
    auto& form = app->CreateForm<TTestForm>();
    CloseAfterEachBox(watch, form);
    form.Button2.OnClick = [](void*) { throw std::runtime_error("Unable to save"); };
    form.OnShow = [](TTestForm& f) { PostClick(f.Button2); };
    app->Run();

    ASSERT_EQ(watch.Seen.size(), 1u);
    EXPECT_EQ(watch.Seen[0].caption, "Ostrelle");
    EXPECT_EQ(watch.Seen[0].text, "Unable to save");
    // The close after the error was handled: the loop went on.
    EXPECT_EQ(form.Log, (std::vector<std::string>{"create", "show", "close"}));
}

// An error's text is UTF-8, so that it can name a file in a folder the code
// page cannot spell: the box shows it as it is.
TEST_F(ApplicationLoop, AnErrorsUtf8TextIsShownAsWritten) {
    TMessageBoxWatch watch;
    ASSERT_TRUE(watch.Hooked());
    auto& form = app->CreateForm<TTestForm>();
    CloseAfterEachBox(watch, form);
    form.Button2.OnClick = [](void*) {
        throw std::runtime_error("Cannot create file \"C:\\\xD0\x9F\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5"
                                 "\xD1\x80\\\xE4\xBE\x8B\\ostrelle.ini\".");
    };
    form.OnShow = [](TTestForm& f) { PostClick(f.Button2); };
    app->Run();

    ASSERT_EQ(watch.Seen.size(), 1u);
    EXPECT_EQ(
        watch.Seen[0].wideText,
        L"Cannot create file \"C:\\\u041f\u0440\u0438\u043c\u0435\u0440\\\u4f8b\\ostrelle.ini\".");
}

TEST_F(ApplicationLoop, AnErrorInFormShowIsShownWhereTheFormIsShownAndTheProgramGoesOn) {
    TMessageBoxWatch watch;
    auto& form = app->CreateForm<TTestForm>();
    CloseAfterEachBox(watch, form);
    form.OnShow = [](TTestForm&) { throw std::runtime_error("Unable to create a timer"); };
    app->Run();

    ASSERT_EQ(watch.Seen.size(), 1u);
    EXPECT_EQ(watch.Seen[0].text, "Unable to create a timer");
    EXPECT_TRUE(form.Visible()); // shown all the same
    EXPECT_EQ(form.Log.back(), "close");
}

TEST_F(ApplicationLoop, AnErrorInFormCreateIsShownAndTheFormIsKept) {
    TMessageBoxWatch watch;
    struct TFailingForm : TTestForm {
        void FormCreate() override { throw std::runtime_error("Unable to read"); }
    };
    auto& form = app->CreateForm<TFailingForm>();
    ASSERT_EQ(watch.Seen.size(), 1u);
    EXPECT_EQ(watch.Seen[0].text, "Unable to read");
    EXPECT_EQ(app->MainForm(), &form);
}

std::vector<std::string> Reported;

void RecordReport() noexcept {
    try {
        throw;
    } catch (const std::exception& error) {
        Reported.push_back(error.what());
    } catch (...) {
        Reported.push_back("(not a std::exception)");
    }
}

TEST(ErrorReport, AHandlersErrorGoesToTheInstalledReportTheApplicationInstallsItsOwn) {
    Reported.clear();
    constexpr UINT Fail = WM_APP + 7;
    auto throwing = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == Fail)
            throw std::runtime_error("Unable to go on");
        return DefWindowProcA(window, message, wParam, lParam);
    };
    // The windows' base knows no application object: any report will do.
    TWindow::SetErrorReport(&RecordReport);
    {
        TUtilityWindow window(throwing);
        EXPECT_EQ(SendMessageA(window.Handle(), Fail, 0, 0), 0);
    }
    EXPECT_EQ(Reported, std::vector<std::string>{"Unable to go on"});

    // While an application object exists its report is the one: a box.
    TMessageBoxWatch watch;
    ASSERT_TRUE(watch.Hooked());
    {
        TApplication app("Ostrelle");
        TUtilityWindow window(throwing);
        SendMessageA(window.Handle(), Fail, 0, 0);
    }
    EXPECT_EQ(Reported.size(), 1u);
    ASSERT_EQ(watch.Seen.size(), 1u);
    EXPECT_EQ(watch.Seen[0].text, "Unable to go on");
    EXPECT_EQ(watch.Seen[0].caption, "Ostrelle");
}

TEST_F(ApplicationLoop, ClosingTheApplicationWindowClosesTheMainForm) {
    auto& form = app->CreateForm<TTestForm>();
    form.OnShow = [this](TTestForm&) { PostMessageA(app->Handle(), WM_CLOSE, 0, 0); };
    app->Run();
    EXPECT_EQ(form.Log.back(), "close");
}

} // namespace
