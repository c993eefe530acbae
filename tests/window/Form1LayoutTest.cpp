// The settings window's stored layout (Form1Layout.h) laid out as the window
// lays itself out, with no window: at every density from 96 to 288 pixels
// per inch, in a narrow face like the one it was made with and a much wider
// one, with its own texts, the four formats and the device names of a short
// and of a long list. Every control lies inside the client area and clear of
// the others, no text is cut, the room beside the buttons' captions is
// scaled, and nothing is narrower than stored; where the texts fit, the
// stored layout is kept exactly. The window itself at a few densities, in
// the frame and font the system really gives it, is the Windows tests'
// (WindowLayoutTest.cpp, WindowHighDpiTest.cpp, WindowWideFaceTest.cpp).
#include "AudioFormats.h"
#include "Form1Layout.h"
#include "Layout.h"
#include "ModelFace.h"

#include <gtest/gtest.h>

#include <algorithm>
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

const std::vector<std::string> ShortDevices{"Speakers", "Cable_Out"};
// A name a list draws with its '&'s, long enough to widen the form in the
// wide face.
const std::vector<std::string> LongDevices{
    "Speakers", "Cable_Out", "Realtek Digital Output & Headphones (High Definition Audio)"};

enum { Label1, Edit1, Label2, Edit2, Button2, Button3 };
const char* const Names[] = {"Label1", "Edit1", "Label2", "Edit2", "Button2", "Button3"};

std::vector<std::string> FormatTexts() {
    std::vector<std::string> texts;
    for (const TAudioFormat& format : AudioFormats)
        texts.push_back(format.Text);
    return texts;
}

// The settings window's controls, in the order TForm1 makes them.
std::vector<TLayoutItem> Form1Items(const std::vector<std::string>& devices) {
    return {LabelItem(Form1Layout.Label1),   ListItem(Form1Layout.Edit1, devices),
            LabelItem(Form1Layout.Label2),   ListItem(Form1Layout.Edit2, FormatTexts()),
            ButtonItem(Form1Layout.Button2), ButtonItem(Form1Layout.Button3)};
}

bool Overlap(const TPlace& a, const TPlace& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The widest of the texts as the control draws them.
int Widest(const TLayoutItem& item, const TModelMeasure& measure) {
    int widest = 0;
    for (const std::string& text : item.Texts)
        widest = std::max(widest, item.Kind == TLayoutItem::List ? measure.LiteralWidth(text)
                                                                 : measure.CaptionWidth(text));
    return widest;
}

// What a control needs beside its widest text, at the density: a button its
// frame and focus rectangle, four pixels a side at 96 pixels per inch; a
// list its frame and arrow button, and the inset at which it draws its text,
// two pixels at 96.
int Room(const TLayoutItem& item, int dpi) {
    switch (item.Kind) {
    case TLayoutItem::Button:
        return 2 * ScaleToDpi(4, dpi);
    case TLayoutItem::List:
        return ModelMetrics(dpi).ListChrome + ScaleToDpi(2, dpi);
    case TLayoutItem::Label:
        break;
    }
    return 0;
}

struct TCase {
    TModelFace face;
    const std::vector<std::string>* devices;
    const char* devicesName;
};

const TCase Cases[] = {
    {NarrowFace, &ShortDevices, "short devices"},
    {NarrowFace, &LongDevices, "long devices"},
    {WideFace, &ShortDevices, "short devices"},
    {WideFace, &LongDevices, "long devices"},
};

TEST(Form1Layout, AtEveryDensityAndFaceEveryTextFitsInsideTheClientArea) {
    for (const TCase& c : Cases) {
        const std::vector<TLayoutItem> items = Form1Items(*c.devices);
        for (const int dpi : Densities) {
            SCOPED_TRACE(std::string(c.face.Name) + " face, " + c.devicesName + ", at " +
                         std::to_string(dpi));
            const auto scale = [dpi](int pixels) { return ScaleToDpi(pixels, dpi); };
            const TModelMeasure measure(c.face, dpi);
            const TLaidOutForm laidOut =
                LayOut(Form1Layout.Form1, items, measure, ModelMetrics(dpi));
            ASSERT_EQ(laidOut.Places.size(), items.size());
            EXPECT_GE(laidOut.Client.Width, scale(516));
            EXPECT_EQ(laidOut.Client.Height, scale(130));
            for (std::size_t i = 0; i < items.size(); ++i) {
                const TPlace& place = laidOut.Places[i];
                SCOPED_TRACE(std::string(Names[i]) + " at " + Text(place));
                const TBounds& b = items[i].Bounds;
                EXPECT_GE(place.Left, 0);
                EXPECT_GE(place.Top, 0);
                EXPECT_LE(place.Right, laidOut.Client.Width);
                EXPECT_LE(place.Bottom, laidOut.Client.Height);
                EXPECT_GE(place.Width(), scale(b.Left + b.Width) - scale(b.Left))
                    << "narrower than stored";
                EXPECT_GE(place.Width(), Widest(items[i], measure) + Room(items[i], dpi))
                    << "a text is cut";
                for (std::size_t j = i + 1; j < items.size(); ++j)
                    EXPECT_FALSE(Overlap(place, laidOut.Places[j])) << "overlaps " << Names[j];
            }
        }
    }
}

// In the face the layout was made with, the texts fit the stored places and
// the window is its stored layout, scaled.
TEST(Form1Layout, InTheNarrowFaceTheStoredLayoutIsKeptAtEveryDensity) {
    const std::vector<TLayoutItem> items = Form1Items(ShortDevices);
    for (const int dpi : Densities) {
        SCOPED_TRACE(dpi);
        const auto scale = [dpi](int pixels) { return ScaleToDpi(pixels, dpi); };
        const TLaidOutForm laidOut =
            LayOut(Form1Layout.Form1, items, TModelMeasure(NarrowFace, dpi), ModelMetrics(dpi));
        EXPECT_EQ(laidOut.Shift, 0);
        EXPECT_EQ(laidOut.Client, (TExtent{scale(516), scale(130)}));
        for (std::size_t i = 0; i < items.size(); ++i) {
            const TBounds& b = items[i].Bounds;
            EXPECT_EQ(Text(laidOut.Places[i]), Text(Scaled(b, dpi))) << Names[i];
        }
    }
}

// In the wide face the right-aligned labels grow to the left, every control
// moves right as far as the first label needs, the labels still end where
// they did before their lists, the lists still line up, and the stored right
// margin stays beyond the widest control.
TEST(Form1Layout, InTheWideFaceTheControlsMoveRightAndKeepTheirStoredRelations) {
    for (const auto* devices : {&ShortDevices, &LongDevices}) {
        const std::vector<TLayoutItem> items = Form1Items(*devices);
        for (const int dpi : Densities) {
            SCOPED_TRACE(std::to_string(devices->size()) + " devices at " + std::to_string(dpi));
            const auto scale = [dpi](int pixels) { return ScaleToDpi(pixels, dpi); };
            const TModelMeasure measure(WideFace, dpi);
            const TLaidOutForm laidOut =
                LayOut(Form1Layout.Form1, items, measure, ModelMetrics(dpi));
            const auto& p = laidOut.Places;
            ASSERT_GT(measure.CaptionWidth(Form1Layout.Label1.Caption), scale(118))
                << "the face is not wide enough to show it";
            EXPECT_EQ(p[Label1].Left, 0) << "the widest label does not start at the edge";
            EXPECT_EQ(laidOut.Shift, measure.CaptionWidth(Form1Layout.Label1.Caption) - scale(118));
            EXPECT_EQ(p[Edit1].Left - p[Label1].Right, scale(120) - scale(118));
            EXPECT_EQ(p[Edit2].Left - p[Label2].Right, scale(120) - scale(118));
            EXPECT_EQ(p[Edit1].Left, p[Edit2].Left);
            EXPECT_EQ(p[Button2].Width(), scale(219) - scale(112));
            EXPECT_EQ(p[Button3].Width(), scale(387) - scale(312));
            int right = 0;
            for (const TPlace& place : p)
                right = std::max(right, place.Right);
            EXPECT_GE(laidOut.Client.Width - right, scale(516) - scale(465));
            EXPECT_EQ(laidOut.Client.Width,
                      std::max(scale(516) + laidOut.Shift, right + scale(516) - scale(465)));
        }
    }
}

} // namespace
