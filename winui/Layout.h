// A form laid out at a density: where each control goes, how far right they
// all move, and the client area (and, where the frame is known, the window)
// that holds them. One computation from the stored layout, the texts as the
// form's font draws them and a few sizes the system tells, with no window
// involved: the form measures those and applies the result (Form.cpp), and
// the host tests lay forms out at any density in any face.
//
// The rules. Each control's stored edges are scaled to the density (the
// edges, not the sizes, so that controls whose edges line up in the layout
// still line up after rounding). Texts in a wider face than the layout was
// made with must not be cut: a label grows away from its aligned edge until
// its caption fits, a button to the right until its caption fits between its
// margins, a list to the right until its text field holds its widest item.
// When a label would then reach past the form's left edge, every control
// moves right just that far (the shift), and the client area widens for
// whatever reaches past the stored right margin. Wherever the texts fit, the
// stored layout is kept, and nothing is narrower than stored.
#pragma once

#include "Scale.h"
#include "StoredLayout.h"

#include <optional>
#include <string>
#include <vector>

// How wide texts are drawn on one line in the form's font at the density
// being laid out, in pixels.
class TTextMeasure {
public:
    virtual ~TTextMeasure() = default;
    // A caption as a label or a button draws it: an '&' marks the next
    // letter and takes no room itself ("&&" draws one '&').
    virtual int CaptionWidth(const std::string& text) const = 0;
    // A text as it is, every '&' included, as a list draws its items.
    virtual int LiteralWidth(const std::string& text) const = 0;
};

// A control as the layout sees it: its kind, its stored bounds and its texts.
struct TLayoutItem {
    enum TKind { Label, List, Button };
    TKind Kind;
    TBounds Bounds;
    // A label grows away from its aligned edge.
    TAlignment Alignment = taLeftJustify;
    // A label's or a button's caption; a list's items.
    std::vector<std::string> Texts;
};

TLayoutItem LabelItem(const TLabelLayout& layout);
TLayoutItem ButtonItem(const TButtonLayout& layout);
TLayoutItem ListItem(const TComboBoxLayout& layout, std::vector<std::string> items);

// Edges in pixels in the form's client area.
struct TPlace {
    int Left;
    int Top;
    int Right;
    int Bottom;
    int Width() const { return Right - Left; }
    bool operator==(const TPlace&) const = default;
};

struct TExtent {
    int Width;
    int Height;
    bool operator==(const TExtent&) const = default;
};

// The sizes of the system's own parts that the layout needs, at its density.
struct TLayoutMetrics {
    int Dpi;
    // What a drop-down list has beside its text field: its frame on both
    // sides and its arrow button.
    int ListChrome;
    // What the form's caption and borders add to its client area; none where
    // the system cannot tell them at this density.
    std::optional<TExtent> Frame;
};

struct TLaidOutForm {
    std::vector<TPlace> Places; // one for each item, in their order
    int Shift;                  // how far right of their stored places they all are
    TExtent Client;
    std::optional<TExtent> Window; // the client area in the frame, when that is known
};

TLaidOutForm LayOut(const TFormLayout& form, const std::vector<TLayoutItem>& items,
                    const TTextMeasure& measure, const TLayoutMetrics& metrics);
