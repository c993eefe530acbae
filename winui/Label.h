// TLabel: a line of static text on a form.
#pragma once

#include "Control.h"

#include <string>

enum TAlignment { taLeftJustify, taRightJustify };

// A label as a stored layout holds it.
struct TLabelLayout {
    const char* Caption;
    TBounds Bounds;
    TAlignment Alignment = taLeftJustify;
};

class TLabel : public TControl {
public:
    TLabel(TForm& parent, const TLabelLayout& layout);

    std::string Caption() const;
    TAlignment Alignment() const noexcept { return alignment_; }

protected:
    RECT PlacedRect() const override;

private:
    const TAlignment alignment_;
};
