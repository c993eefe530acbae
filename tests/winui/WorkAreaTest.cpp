// Where a window goes to lie inside a monitor's work area: moved as little as
// possible, and a window on a monitor left of the main one (negative
// coordinates) is already inside its own; and a window the move takes to a
// monitor of another density is inside after the system has rescaled it.
#include "WorkArea.h"

#include "TestForm.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct TPlaceCase {
    const char* name;
    RECT rect;
    RECT area;
    POINT placed;
};

constexpr RECT Main{0, 0, 1280, 1024};
constexpr RECT LeftOfMain{-1280, 0, 0, 1024};

const TPlaceCase PlaceCases[] = {
    {"inside stays", {100, 100, 300, 200}, Main, {100, 100}},
    {"touching every edge stays", {0, 0, 1280, 1024}, Main, {0, 0}},
    {"past the right edge", {1100, 100, 1300, 200}, Main, {1080, 100}},
    {"past the bottom edge", {100, 950, 300, 1050}, Main, {100, 924}},
    {"a little past the left edge", {-20, 100, 180, 200}, Main, {0, 100}},
    {"above the top edge", {100, -30, 300, 70}, Main, {100, 0}},
    {"far off to the right and below", {5000, 5000, 5200, 5100}, Main, {1080, 924}},
    {"on the monitor left of the main one stays", {-600, 100, -400, 200}, LeftOfMain, {-600, 100}},
    {"past that monitor's left edge", {-1300, 100, -1100, 200}, LeftOfMain, {-1280, 100}},
    {"above a taskbar at the bottom", {100, 900, 300, 1000}, {0, 0, 1280, 984}, {100, 884}},
    {"right of a taskbar at the left", {10, 100, 210, 200}, {40, 0, 1280, 1024}, {40, 100}},
    {"wider and taller than the area: its left and top edges",
     {-50, -50, 2000, 1100},
     Main,
     {0, 0}},
    {"wider only: to the left edge, the top kept", {300, 200, 1700, 300}, Main, {0, 200}},
};

TEST(WorkArea, ARectangleIsMovedJustFarEnoughToLieInsideTheArea) {
    for (const TPlaceCase& c : PlaceCases) {
        SCOPED_TRACE(c.name);
        const POINT placed = PlacedInside(c.rect, c.area);
        EXPECT_EQ(placed.x, c.placed.x);
        EXPECT_EQ(placed.y, c.placed.y);
    }
}

// A form told of a new density as Windows tells it when a move takes it onto
// a monitor of 144 pixels per inch (150 %): during the move, with the place
// the system suggests, which keeps the top-left corner and scales the frame.
class TMovedOntoDenserMonitor : public TTestForm {
public:
    bool Armed = false;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_WINDOWPOSCHANGED && Armed && Dpi() != 144) {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            if (!(pos->flags & SWP_NOMOVE)) {
                RECT suggested{pos->x, pos->y, pos->x + MulDiv(pos->cx, 144, Dpi()),
                               pos->y + MulDiv(pos->cy, 144, Dpi())};
                SendMessageA(Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                             reinterpret_cast<LPARAM>(&suggested));
            }
        }
        return TTestForm::WndProc(message, wParam, lParam);
    }
};

TEST(WorkArea, AWindowRescaledByTheMoveIntoTheWorkAreaIsStillInsideIt) {
    std::optional<TApplication> app;
    app.emplace("Ostrelle");
    auto& form = app->CreateForm<TMovedOntoDenserMonitor>();
    ShowWindow(form.Handle(), SW_SHOWNOACTIVATE);
    ASSERT_NE(form.Dpi(), 144) << "run at another density than 144 pixels per inch";
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(
        GetMonitorInfoA(MonitorFromWindow(form.Handle(), MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;

    // Hanging past the right edge by a quarter of its width; moved left it
    // lies on the denser monitor and grows by half.
    RECT window{};
    GetWindowRect(form.Handle(), &window);
    const LONG width = window.right - window.left;
    SetWindowPos(form.Handle(), nullptr, work.right - width + width / 4, work.top + 50, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    form.Armed = true;
    KeepInsideWorkArea(form.Handle());

    ASSERT_EQ(form.Dpi(), 144) << "the move did not rescale the window";
    GetWindowRect(form.Handle(), &window);
    EXPECT_GE(window.left, work.left);
    EXPECT_GE(window.top, work.top);
    EXPECT_LE(window.right, work.right);
    EXPECT_LE(window.bottom, work.bottom);
    EXPECT_GT(window.right - window.left, width) << "not rescaled";
}

} // namespace
