#include "Label.h"

#include "Form.h"
#include "TextWidth.h"

TLabel::TLabel(TForm& parent, const TLabelLayout& layout)
    : TControl(parent, "STATIC", layout.Caption,
               layout.Alignment == taRightJustify ? SS_RIGHT : SS_LEFT, layout.Bounds, -1),
      alignment_(layout.Alignment) {}

std::string TLabel::Caption() const {
    return WindowText();
}

// A static control wraps text that does not fit, which would push the end of
// a one-line label out of sight; with another font than the one the layout
// was made with the label instead grows, away from its aligned edge (and the
// form moves its controls right when that would reach its left edge).
RECT TLabel::PlacedRect() const {
    RECT rect = TControl::PlacedRect();
    const LONG needed = CaptionWidth(Parent().Font(), Caption());
    if (needed > rect.right - rect.left) {
        if (alignment_ == taRightJustify)
            rect.left = rect.right - needed;
        else
            rect.right = rect.left + needed;
    }
    return rect;
}
