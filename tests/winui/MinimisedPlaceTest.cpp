// A minimised form's place is where restoring it puts it, in screen
// coordinates, also where the main monitor's work area does not start at the
// screen's corner, as with a taskbar or a desktop's panel at the top and at
// the left. Run with rig/with-rig --work-area 40,30,1240,994, so that Wine
// has that work area.
//
// Windows keeps a minimised window's place measured from the work area's
// corner; Wine (8) keeps it measured from the screen's, whatever the work
// area, so a form that took the work area's corner for the origin would be
// 40 pixels off here.
#include "TestForm.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

RECT WindowRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

TEST(MinimisedPlace, IsTheRestoredPlaceOnTheScreenWhereverTheWorkAreaStarts) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor));
    ASSERT_EQ(monitor.rcWork.left, 40) << "not run with with-rig --work-area 40,30,1240,994";
    ASSERT_EQ(monitor.rcWork.top, 30) << "not run with with-rig --work-area 40,30,1240,994";

    std::optional<TApplication> app;
    app.emplace("Ostrelle");
    auto& form = app->CreateForm<TTestForm>();
    ShowWindow(form.Handle(), SW_SHOW);
    const RECT shown = WindowRect(form.Handle());

    ShowWindow(form.Handle(), SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(form.Handle()));
    EXPECT_EQ(form.Left(), shown.left);
    EXPECT_EQ(form.Top(), shown.top);

    form.SetLeft(300);
    EXPECT_TRUE(IsIconic(form.Handle())) << "moving a minimised form restored it";
    EXPECT_EQ(form.Left(), 300);
    EXPECT_EQ(form.Top(), shown.top);
    ShowWindow(form.Handle(), SW_RESTORE);
    const RECT restored = WindowRect(form.Handle());
    EXPECT_EQ(restored.left, 300);
    EXPECT_EQ(restored.top, shown.top);
}

} // namespace
