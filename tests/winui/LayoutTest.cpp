// The layout of a form as one computation, on the host: the layer tests' own
// form (TestFormLayout.h) laid out at densities from 96 to 288 pixels per
// inch in a narrow and a wide face. What only windows show (the frame the
// system really gives, the font a control really draws with) is the Windows
// tests' (FormLayoutTest.cpp, FormTextsWideFaceTest.cpp).
#include "Layout.h"
#include "ModelFace.h"
#include "TestFormLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using model::Densities;
using model::ModelMetrics;
using model::NarrowFace;
using model::Scaled;
using model::Text;
using model::TModelFace;
using model::TModelMeasure;
using model::WideFace;

// The layer tests' form with items in its lists; more controls may follow.
std::vector<TLayoutItem> TestFormItems(std::vector<std::string> devices = {},
                                       std::vector<std::string> kinds = {}) {
    return {LabelItem(test_form::Label1),   ListItem(test_form::Edit1, std::move(devices)),
            LabelItem(test_form::Label2),   ListItem(test_form::Edit2, std::move(kinds)),
            ButtonItem(test_form::Button2), ButtonItem(test_form::Button3)};
}

enum { Label1, Edit1, Label2, Edit2, Button2, Button3, Extra };

TLaidOutForm LayOutAt(const std::vector<TLayoutItem>& items, TModelFace face, int dpi) {
    return LayOut(test_form::Form, items, TModelMeasure(face, dpi), ModelMetrics(dpi));
}

struct TScaleCase {
    int pixels;
    int dpi;
    int scaled;
};

// Halves away from zero, as MulDiv rounds (the Windows tests compare the two
// over a range).
const TScaleCase ScaleCases[] = {
    {511, 144, 767}, {-11, 144, -17}, {1, 144, 2}, {-1, 144, -2}, {3, 120, 4},
    {2, 120, 3},     {-2, 120, -3},   {5, 120, 6}, {0, 288, 0},   {516, 288, 1548},
    {13, 168, 23},   {-11, 216, -25}, {7, 100, 7}, {96, 96, 96},  {10000, 240, 25000},
};

TEST(Layout, LengthsAreScaledToTheNearestPixelWithHalvesAwayFromZero) {
    for (const TScaleCase& c : ScaleCases) {
        SCOPED_TRACE(std::to_string(c.pixels) + " at " + std::to_string(c.dpi));
        EXPECT_EQ(ScaleToDpi(c.pixels, c.dpi), c.scaled);
    }
}

struct TScaledBounds {
    const char* name;
    int item;
    TPlace at144;
};

// The stored edges times 1.5, halves rounded up.
const TScaledBounds At144[] = {
    {"Edit1", Edit1, {138, 15, 438, 47}},
    {"Edit2", Edit2, {138, 60, 318, 92}},
    {"Button2", Button2, {150, 120, 285, 158}},
    {"Button3", Button3, {315, 120, 450, 158}},
};

TEST(Layout, WhereTheTextsFitTheStoredEdgesAreScaledNotTheSizes) {
    const TLaidOutForm laidOut = LayOutAt(TestFormItems(), NarrowFace, 144);
    EXPECT_EQ(laidOut.Shift, 0);
    EXPECT_EQ(laidOut.Client, (TExtent{600, 180}));
    for (const TScaledBounds& c : At144) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(laidOut.Places[c.item]), Text(c.at144));
    }
}

// Label1 is laid out 30 wide, ending at 90, and aligned right: it keeps its
// right edge and grows to the left until its caption fits. A left-aligned
// label grows to the right.
TEST(Layout, ALabelTooNarrowForItsCaptionGrowsAwayFromItsAlignedEdge) {
    std::vector<TLayoutItem> items = TestFormItems();
    items.push_back(LabelItem(TLabelLayout{"A long left-aligned caption", {10, 100, 40, 13}}));
    for (const int dpi : Densities) {
        SCOPED_TRACE(dpi);
        const TModelMeasure measure(NarrowFace, dpi);
        const TLaidOutForm laidOut = LayOutAt(items, NarrowFace, dpi);
        const TPlace& label1 = laidOut.Places[Label1];
        ASSERT_GT(measure.CaptionWidth(test_form::Label1.Caption), ScaleToDpi(30, dpi));
        EXPECT_EQ(label1.Right, ScaleToDpi(90, dpi));
        EXPECT_EQ(label1.Width(), measure.CaptionWidth(test_form::Label1.Caption));
        const TPlace& extra = laidOut.Places[Extra];
        EXPECT_EQ(extra.Left, ScaleToDpi(10, dpi));
        EXPECT_EQ(extra.Width(), measure.CaptionWidth("A long left-aligned caption"));
        // Label2 has room and keeps its stored place.
        EXPECT_EQ(Text(laidOut.Places[Label2]), Text(Scaled(test_form::Label2.Bounds, dpi)));
    }
}

// A label that would reach past the form's left edge moves every control
// right just that far, and the form widens by as much.
TEST(Layout, ALabelPastTheLeftEdgeMovesEveryControlRightAndWidensTheForm) {
    std::vector<TLayoutItem> items = TestFormItems();
    items.push_back(LabelItem(test_form::LongLabel));
    for (const TModelFace face : {NarrowFace, WideFace}) {
        for (const int dpi : Densities) {
            SCOPED_TRACE(std::string(face.Name) + " at " + std::to_string(dpi));
            const TModelMeasure measure(face, dpi);
            const TLaidOutForm laidOut = LayOutAt(items, face, dpi);
            const int shift =
                measure.CaptionWidth(test_form::LongLabel.Caption) -
                ScaleToDpi(test_form::LongLabel.Bounds.Left + test_form::LongLabel.Bounds.Width,
                           dpi);
            ASSERT_GT(shift, 0);
            EXPECT_EQ(laidOut.Shift, shift);
            EXPECT_EQ(laidOut.Places[Extra].Left, 0);
            for (const int moved : {Edit1, Label2, Edit2, Button2, Button3}) {
                EXPECT_EQ(Text(laidOut.Places[moved]),
                          Text(Scaled(items[moved].Bounds, dpi, shift)))
                    << "control " << moved;
            }
            EXPECT_EQ(laidOut.Client.Width, ScaleToDpi(400, dpi) + shift);
            EXPECT_EQ(laidOut.Client.Height, ScaleToDpi(120, dpi));
        }
    }
}

// A list draws its items as they are, every '&' included: its text field,
// the list less its frame and arrow button, holds the widest item and the
// inset at which the list draws it (two pixels at 96 pixels per inch). Grown
// past the form's stored right edge, it widens the form, which keeps its
// stored margin right of the list.
TEST(Layout, AListGrowsUntilItsFieldHoldsItsWidestItemAsDrawnAndTheFormKeepsItsMargin) {
    const std::string name = "Line Out & Headphones & Speakers & Monitor Out & Line In & Rear Out";
    const std::vector<TLayoutItem> items = TestFormItems({"Speakers", name}, {"Stereo"});
    for (const TModelFace face : {NarrowFace, WideFace}) {
        for (const int dpi : Densities) {
            SCOPED_TRACE(std::string(face.Name) + " at " + std::to_string(dpi));
            const TModelMeasure measure(face, dpi);
            const TLaidOutForm laidOut = LayOutAt(items, face, dpi);
            const TPlace& edit1 = laidOut.Places[Edit1];
            const int field = edit1.Width() - ModelMetrics(dpi).ListChrome;
            EXPECT_GE(field, measure.LiteralWidth(name) + ScaleToDpi(2, dpi))
                << "the longest name is cut in the list's text field";
            EXPECT_EQ(edit1.Left, ScaleToDpi(92, dpi) + laidOut.Shift);
            ASSERT_GT(edit1.Right, ScaleToDpi(400, dpi)) << "the name does not show it";
            EXPECT_EQ(laidOut.Client.Width - edit1.Right,
                      ScaleToDpi(400, dpi) - ScaleToDpi(300, dpi))
                << "the stored right margin is not kept";
            // The other list's items fit: it keeps its stored width.
            EXPECT_EQ(laidOut.Places[Edit2].Width(), Scaled(test_form::Edit2.Bounds, dpi).Width());
        }
    }
}

// A list with no items, or whose items fit, keeps its stored place.
TEST(Layout, AListWhoseItemsFitKeepsItsStoredPlace) {
    for (const int dpi : Densities) {
        SCOPED_TRACE(dpi);
        const TLaidOutForm empty = LayOutAt(TestFormItems(), WideFace, dpi);
        const TLaidOutForm fitting = LayOutAt(TestFormItems({"Speakers"}, {"Mono"}), WideFace, dpi);
        for (const TLaidOutForm* laidOut : {&empty, &fitting}) {
            EXPECT_EQ(Text(laidOut->Places[Edit1]),
                      Text(Scaled(test_form::Edit1.Bounds, dpi, laidOut->Shift)));
            EXPECT_EQ(Text(laidOut->Places[Edit2]),
                      Text(Scaled(test_form::Edit2.Bounds, dpi, laidOut->Shift)));
        }
    }
}

// A button too narrow for its caption grows to the right until the caption,
// as drawn, fits between its margins, four pixels a side at 96 pixels per
// inch and scaled with the density (nine at 216), and the form makes room.
TEST(Layout, AButtonGrowsForItsCaptionBetweenMarginsScaledToTheDensity) {
    std::vector<TLayoutItem> items = TestFormItems();
    items.push_back(ButtonItem(test_form::LongCaption));
    for (const int dpi : Densities) {
        SCOPED_TRACE(dpi);
        const TModelMeasure measure(WideFace, dpi);
        const TLaidOutForm laidOut = LayOutAt(items, WideFace, dpi);
        const TPlace& button = laidOut.Places[Extra];
        ASSERT_GT(measure.CaptionWidth(test_form::LongCaption.Caption), ScaleToDpi(80, dpi))
            << "the face is not wide enough to show it";
        EXPECT_EQ(button.Left, ScaleToDpi(310, dpi) + laidOut.Shift) << "the left edge moved";
        EXPECT_EQ(button.Width() - measure.CaptionWidth(test_form::LongCaption.Caption),
                  2 * ScaleToDpi(4, dpi))
            << "the caption's margins are not scaled";
        EXPECT_EQ(laidOut.Client.Width - button.Right, ScaleToDpi(400, dpi) - ScaleToDpi(390, dpi));
        // A caption that fits keeps its button's stored width.
        EXPECT_EQ(laidOut.Places[Button2].Width(), Scaled(test_form::Button2.Bounds, dpi).Width());
    }
}

// Whatever the face and density, nothing is narrower than stored, the client
// area is as tall as stored, and every control lies inside it.
TEST(Layout, NothingIsNarrowerThanStoredAndEveryControlIsInsideTheClientArea) {
    std::vector<TLayoutItem> items = TestFormItems({"A device with a rather long name"}, {"Two"});
    items.push_back(LabelItem(test_form::LongLabel));
    items.push_back(ButtonItem(test_form::LongCaption));
    for (const TModelFace face : {NarrowFace, WideFace}) {
        for (const int dpi : Densities) {
            SCOPED_TRACE(std::string(face.Name) + " at " + std::to_string(dpi));
            const TLaidOutForm laidOut = LayOutAt(items, face, dpi);
            EXPECT_GE(laidOut.Client.Width, ScaleToDpi(400, dpi));
            EXPECT_EQ(laidOut.Client.Height, ScaleToDpi(120, dpi));
            for (std::size_t i = 0; i < items.size(); ++i) {
                const TPlace& place = laidOut.Places[i];
                SCOPED_TRACE(Text(place));
                EXPECT_GE(place.Width(), Scaled(items[i].Bounds, dpi).Width());
                EXPECT_GE(place.Left, 0);
                EXPECT_GE(place.Top, 0);
                EXPECT_LE(place.Right, laidOut.Client.Width);
                EXPECT_LE(place.Bottom, laidOut.Client.Height);
            }
        }
    }
}

TEST(Layout, TheWindowIsTheClientAreaInTheFrameWhereTheSystemTellsTheFrame) {
    const std::vector<TLayoutItem> items = TestFormItems();
    const TModelMeasure measure(NarrowFace, 144);
    const TLaidOutForm framed =
        LayOut(test_form::Form, items, measure, TLayoutMetrics{144, 30, TExtent{6, 45}});
    ASSERT_TRUE(framed.Window.has_value());
    EXPECT_EQ(*framed.Window, (TExtent{606, 225}));
    const TLaidOutForm unframed =
        LayOut(test_form::Form, items, measure, TLayoutMetrics{144, 30, std::nullopt});
    EXPECT_FALSE(unframed.Window.has_value());
    EXPECT_EQ(unframed.Client, framed.Client);
}

} // namespace
