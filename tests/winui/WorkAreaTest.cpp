// Where a window goes to lie inside a monitor's work area: moved as little as
// possible, and a window on a monitor left of the main one (negative
// coordinates) is already inside its own.
#include "WorkArea.h"

#include <gtest/gtest.h>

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

} // namespace
