#include "Label.h"

TLabel::TLabel(TForm& parent, const TLabelLayout& layout)
    : TControl(parent, "STATIC", layout.Caption,
               layout.Alignment == taRightJustify ? SS_RIGHT : SS_LEFT, layout.Bounds, -1),
      alignment_(layout.Alignment) {}

std::string TLabel::Caption() const {
    return WindowText();
}

TLayoutItem TLabel::LayoutItem() const {
    const std::string caption = Caption();
    return LabelItem(TLabelLayout{caption.c_str(), Bounds(), alignment_});
}
