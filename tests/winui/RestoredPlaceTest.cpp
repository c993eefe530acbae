// A minimised window's place is where restoring it puts it, in screen
// coordinates, read and moved through TRestoredPlace, on the host's stand-in
// for windows and monitors (HostScreen.h), which keeps placements as Windows
// documents them: measured from the corner of the work area of the monitor
// that holds the place. Here neither monitor's work area starts at its
// corner: the main one has bars at its left and top, the second, right of it,
// one at its top. The Windows test of the same (MinimisedPlaceTest.cpp) runs
// where Wine measures placements from the screen's corner instead.
#include "RestoredPlace.h"

#include "HostScreen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr screen::Monitor Main{{0, 0, 1280, 1024}, {40, 30, 1280, 1024}};
constexpr screen::Monitor Second{{1280, 0, 2560, 1024}, {1280, 60, 2560, 1024}};

std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

RECT WindowRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

RECT Moved(const RECT& r, LONG dx, LONG dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

class RestoredPlace : public ::testing::Test {
protected:
    void SetUp() override {
        screen::Reset({Main, Second});
        // The owner sits on the main monitor, as the application window does.
        owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 640, 512, 1, 1, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override { screen::Reset(); }

    // A shown top-level window with a caption, like a form.
    HWND MakeForm(const RECT& rect) const {
        HWND form = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_CAPTION | WS_SYSMENU, rect.left,
                                    rect.top, rect.right - rect.left, rect.bottom - rect.top, owner,
                                    nullptr, GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(form, nullptr);
        ShowWindow(form, SW_SHOW);
        return form;
    }

    HWND owner = nullptr;
    TRestoredPlace place;
};

struct TPlaceCase {
    const char* name;
    RECT rect;
};

const TPlaceCase PlaceCases[] = {
    {"on the main monitor", {200, 150, 600, 300}},
    {"at the main work area's corner", {40, 30, 440, 180}},
    {"on the second monitor", {1500, 300, 1900, 450}},
    {"out of sight left of the main monitor", {-9800, 393, -9284, 546}},
};

TEST_F(RestoredPlace, OfAMinimisedWindowIsWhereRestoringPutsItOnEitherMonitor) {
    for (const TPlaceCase& c : PlaceCases) {
        SCOPED_TRACE(c.name);
        const HWND form = MakeForm(c.rect);
        EXPECT_EQ(Text(place.Of(form)), Text(c.rect)) << "shown";
        ShowWindow(form, SW_MINIMIZE);
        ASSERT_TRUE(IsIconic(form));
        ASSERT_NE(Text(WindowRect(form)), Text(c.rect)) << "the stand-in kept it in place";
        EXPECT_EQ(Text(place.Of(form)), Text(c.rect)) << "minimised";
        ShowWindow(form, SW_HIDE);
        EXPECT_EQ(Text(place.Of(form)), Text(c.rect)) << "minimised and hidden";
        ShowWindow(form, SW_RESTORE);
        EXPECT_EQ(Text(WindowRect(form)), Text(c.rect)) << "restored";
        DestroyWindow(form);
    }
}

struct TMoveCase {
    const char* name;
    RECT from;
    RECT to;
};

const TMoveCase MoveCases[] = {
    {"on the main monitor", {200, 150, 600, 300}, {300, 150, 700, 300}},
    {"brought from out of sight", {-9489, 590, -8715, 785}, {511, 590, 1285, 785}},
    {"grown on the second monitor", {1500, 300, 1900, 450}, {1500, 300, 2100, 525}},
    {"from the main monitor to the second", {200, 150, 600, 300}, {1400, 150, 1800, 300}},
};

// Moving a minimised window moves the place restoring puts it, and the window
// stays minimised, shown or hidden as it was.
TEST_F(RestoredPlace, SetOnAMinimisedWindowMovesWhereRestoringPutsItAndKeepsItMinimised) {
    for (const TMoveCase& c : MoveCases) {
        for (const bool hidden : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (hidden ? ", hidden" : ", shown"));
            const HWND form = MakeForm(c.from);
            ShowWindow(form, SW_MINIMIZE);
            if (hidden)
                ShowWindow(form, SW_HIDE);
            place.Set(form, c.to);
            EXPECT_TRUE(IsIconic(form)) << "moving a minimised window restored it";
            EXPECT_EQ(IsWindowVisible(form) != FALSE, !hidden);
            EXPECT_EQ(Text(place.Of(form)), Text(c.to));
            ShowWindow(form, SW_RESTORE);
            EXPECT_EQ(Text(WindowRect(form)), Text(c.to)) << "restored";
            DestroyWindow(form);
        }
    }
}

TEST_F(RestoredPlace, AWindowThatIsNotMinimisedIsReadAndMovedWhereItIs) {
    const HWND form = MakeForm({1500, 300, 1900, 450});
    const int made = screen::WindowsMade();
    place.Set(form, {1510, 320, 1950, 500});
    EXPECT_EQ(Text(WindowRect(form)), Text(RECT{1510, 320, 1950, 500}));
    EXPECT_EQ(Text(place.Of(form)), Text(RECT{1510, 320, 1950, 500}));
    EXPECT_EQ(screen::WindowsMade(), made) << "a window made to read a placement";
}

// Where placements are measured from is read off a window made for it once
// for each monitor, and again when the monitor's work area changes, which
// moves no window but changes what their placements say.
TEST_F(RestoredPlace, TheOriginIsReadOnceForEachMonitorAndAgainWhenItsWorkAreaChanges) {
    const RECT onMain{200, 150, 600, 300};
    const RECT onSecond{1500, 300, 1900, 450};
    const HWND first = MakeForm(onMain);
    const HWND second = MakeForm(onSecond);
    ShowWindow(first, SW_MINIMIZE);
    ShowWindow(second, SW_MINIMIZE);
    const int made = screen::WindowsMade();

    // As a tray click asks: where it is, twice, and a move.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Text(place.Of(first)), Text(onMain));
        place.Set(first, place.Of(first));
    }
    EXPECT_EQ(screen::WindowsMade() - made, 1) << "read more than once on one monitor";
    EXPECT_EQ(Text(place.Of(second)), Text(onSecond));
    EXPECT_EQ(Text(place.Of(first)), Text(onMain));
    EXPECT_EQ(screen::WindowsMade() - made, 2) << "not read once for each monitor";

    // The bars leave the main monitor's left edge.
    screen::SetWorkArea(0, RECT{0, 30, 1280, 1024});
    EXPECT_EQ(Text(place.Of(first)), Text(onMain)) << "read off the old work area";
    EXPECT_EQ(Text(place.Of(second)), Text(onSecond));
    EXPECT_EQ(screen::WindowsMade() - made, 3);
}

// Where the origin cannot be read (the window to read it off cannot be made,
// or the monitor, unplugged after its handle was taken, does not answer for
// its work area), a placement is taken as measured from the screen's corner,
// as Wine measures it, and the origin is read the next time it is needed.
TEST_F(RestoredPlace, WhereTheOriginCannotBeReadThePlacementIsTakenFromTheScreensCorner) {
    const struct {
        const char* what;
        void (*fail)(int count);
    } causes[] = {{"no window to read it off", screen::FailWindowCreation},
                  {"a monitor that does not answer", screen::FailMonitorInfo}};
    const RECT onMain{200, 150, 600, 300};
    for (const auto& cause : causes) {
        SCOPED_TRACE(cause.what);
        TRestoredPlace fresh;
        const HWND form = MakeForm(onMain);
        ShowWindow(form, SW_MINIMIZE);
        cause.fail(1);
        EXPECT_EQ(Text(fresh.Of(form)), Text(Moved(onMain, -40, -30)));
        EXPECT_EQ(Text(fresh.Of(form)), Text(onMain)) << "not read again";
        DestroyWindow(form);
    }
}

} // namespace
