// The settings window as it is stored: what each of TForm1's components is
// and where it sits, positions and sizes in pixels at 96 pixels per inch (the
// form lays them out at the screen's density). TForm1 is built from this
// table alone, and the host tests lay it out from the same table.
#pragma once

#include "StoredLayout.h"

struct TForm1Layout {
    TFormLayout Form1;
    TLabelLayout Label1;
    TComboBoxLayout Edit1;
    TLabelLayout Label2;
    TComboBoxLayout Edit2;
    TButtonLayout Button2;
    TButtonLayout Button3;
    const char* Exit1; // the tray menu's only item
};

inline constexpr TForm1Layout Form1Layout{
    .Form1 = {"Ostrelle", 511, 393, 516, 130, -11},
    .Label1 = {"Audio Output Device: ", {13, 18, 105, 13}, taRightJustify},
    .Edit1 = {{120, 14, 345, 21}, 0},
    .Label2 = {"Audio Format: ", {50, 50, 68, 13}, taRightJustify},
    .Edit2 = {{120, 48, 145, 21}, 3},
    .Button2 = {"&Save and Exit", {112, 88, 107, 25}, 1, TButtonRole::Default},
    .Button3 = {"Cancel", {312, 88, 75, 25}, 2, TButtonRole::Cancel},
    .Exit1 = "E&xit",
};
