// TLabel: a line of static text on a form.
#pragma once

#include "Control.h"

#include <string>

class TLabel : public TControl {
public:
    TLabel(TForm& parent, const TLabelLayout& layout);

    std::string Caption() const;
    TAlignment Alignment() const noexcept { return alignment_; }

protected:
    TLayoutItem LayoutItem() const override;

private:
    const TAlignment alignment_;
};
