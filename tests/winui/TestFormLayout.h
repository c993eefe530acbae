// The stored layout of the layer tests' own form (TestForm.h), made to show
// the layer at work: the tab order differs from the order the controls are
// made in, and the first label is too narrow for its text. Portable, so that
// the host lays out the very form the Windows tests show.
#pragma once

#include "StoredLayout.h"

namespace test_form {

inline constexpr TFormLayout Form{"Layer test", 200, 150, 400, 120, -11};
inline constexpr TLabelLayout Label1{"Output device: ", {60, 14, 30, 13}, taRightJustify};
inline constexpr TComboBoxLayout Edit1{{92, 10, 200, 21}, 0};
inline constexpr TLabelLayout Label2{"Kind: ", {10, 44, 60, 13}};
inline constexpr TComboBoxLayout Edit2{{92, 40, 120, 21}, 3};
inline constexpr TButtonLayout Button2{"&OK", {100, 80, 90, 25}, 1, TButtonRole::Default};
inline constexpr TButtonLayout Button3{"Cancel", {210, 80, 90, 25}, 2, TButtonRole::Cancel};

// A right-aligned label that reaches past the form's left edge at any
// density, so that every control moves right and the form widens.
inline constexpr TLabelLayout LongLabel{
    "A caption far too long for its place: ", {2, 100, 20, 13}, taRightJustify};
// A caption the stored width of its button holds in the layout's face but
// not in a much wider one.
inline constexpr TButtonLayout LongCaption{"&Save and Exit", {310, 80, 80, 25}, 4};

} // namespace test_form
