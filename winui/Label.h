// TLabel: a line of static text on a form.
#pragma once

#include "Control.h"

#include <string>

enum TAlignment { taLeftJustify, taRightJustify };

class TLabel : public TControl {
public:
    TLabel(TForm& parent, const char* caption, TBounds bounds,
           TAlignment alignment = taLeftJustify);

    std::string Caption() const;
    TAlignment Alignment() const noexcept { return alignment_; }

protected:
    RECT PlacedRect() const override;

private:
    const TAlignment alignment_;
};
