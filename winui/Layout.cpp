#include "Layout.h"

#include <algorithm>
#include <utility>

namespace {

// Room beside a caption on each side of a button, at 96 pixels per inch: the
// button's 3-D frame and the focus rectangle drawn inside it take about
// three pixels, and the caption keeps clear of them.
constexpr int CaptionMargin = 4;

// Room for the inset at which a list draws its text, at 96 pixels per inch:
// a pixel or two in from its field's edge, which would clip the last letter
// of an item that fills the field exactly.
constexpr int DrawingInset = 4;

// The widest of the item's texts, each measured as `width` measures it.
int Widest(const TLayoutItem& item, const TTextMeasure& measure,
           int (TTextMeasure::*width)(const std::string&) const) {
    int widest = 0;
    for (const std::string& text : item.Texts)
        widest = std::max(widest, (measure.*width)(text));
    return widest;
}

// A static control wraps text that does not fit, which would push the end of
// a one-line label out of sight: the label grows instead, away from its
// aligned edge.
void GrowLabel(TPlace& place, const TLayoutItem& item, int needed) {
    if (needed <= place.Width())
        return;
    if (item.Alignment == taRightJustify)
        place.Left = place.Right - needed;
    else
        place.Right = place.Left + needed;
}

// Where the control goes at the density before any shift: its stored edges
// scaled, grown for its texts.
TPlace PlaceFor(const TLayoutItem& item, const TTextMeasure& measure,
                const TLayoutMetrics& metrics) {
    const auto scale = [&metrics](int pixels) { return ScaleToDpi(pixels, metrics.Dpi); };
    const TBounds& b = item.Bounds;
    TPlace place{scale(b.Left), scale(b.Top), scale(b.Left + b.Width), scale(b.Top + b.Height)};
    switch (item.Kind) {
    case TLayoutItem::Label:
        GrowLabel(place, item, Widest(item, measure, &TTextMeasure::CaptionWidth));
        break;
    case TLayoutItem::Button:
        if (const int needed =
                Widest(item, measure, &TTextMeasure::CaptionWidth) + 2 * scale(CaptionMargin);
            needed > place.Width())
            place.Right = place.Left + needed;
        break;
    case TLayoutItem::List:
        // The text field is the list less its frame and arrow button.
        if (const int widest = Widest(item, measure, &TTextMeasure::LiteralWidth);
            widest > 0 && widest + metrics.ListChrome > place.Width())
            place.Right = place.Left + widest + metrics.ListChrome + scale(DrawingInset);
        break;
    }
    return place;
}

} // namespace

TLayoutItem LabelItem(const TLabelLayout& layout) {
    return TLayoutItem{TLayoutItem::Label, layout.Bounds, layout.Alignment, {layout.Caption}};
}

TLayoutItem ButtonItem(const TButtonLayout& layout) {
    return TLayoutItem{TLayoutItem::Button, layout.Bounds, taLeftJustify, {layout.Caption}};
}

TLayoutItem ListItem(const TComboBoxLayout& layout, std::vector<std::string> items) {
    return TLayoutItem{TLayoutItem::List, layout.Bounds, taLeftJustify, std::move(items)};
}

TLaidOutForm LayOut(const TFormLayout& form, const std::vector<TLayoutItem>& items,
                    const TTextMeasure& measure, const TLayoutMetrics& metrics) {
    const auto scale = [&metrics](int pixels) { return ScaleToDpi(pixels, metrics.Dpi); };
    TLaidOutForm laidOut{{}, 0, {scale(form.ClientWidth), scale(form.ClientHeight)}, {}};
    for (const TLayoutItem& item : items) {
        laidOut.Places.push_back(PlaceFor(item, measure, metrics));
        laidOut.Shift = std::max(laidOut.Shift, -laidOut.Places.back().Left);
    }

    // The stored right margin stays beyond every control, and the client
    // area is never narrower than stored.
    int designRight = 0;
    int right = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        TPlace& place = laidOut.Places[i];
        place.Left += laidOut.Shift;
        place.Right += laidOut.Shift;
        designRight = std::max(designRight, items[i].Bounds.Left + items[i].Bounds.Width);
        right = std::max(right, place.Right);
    }
    laidOut.Client.Width = std::max(scale(form.ClientWidth) + laidOut.Shift,
                                    right + scale(form.ClientWidth) - scale(designRight));
    if (metrics.Frame)
        laidOut.Window = TExtent{laidOut.Client.Width + metrics.Frame->Width,
                                 laidOut.Client.Height + metrics.Frame->Height};
    return laidOut;
}
