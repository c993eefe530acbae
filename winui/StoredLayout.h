// A form and its controls as a stored layout holds them: positions and sizes
// in pixels at 96 pixels per inch, texts, roles and the tab order. Plain
// records with no window behind them, so that a layout can be laid out and
// checked on the host as well (Layout.h).
#pragma once

// A control's stored position and size.
struct TBounds {
    int Left;
    int Top;
    int Width;
    int Height;
};

struct TFormLayout {
    const char* Caption;
    int Left; // designed position on the screen
    int Top;
    int ClientWidth;
    int ClientHeight;
    int FontHeight; // of the default font; negative: the height of its characters
};

enum TAlignment { taLeftJustify, taRightJustify };

struct TLabelLayout {
    const char* Caption;
    TBounds Bounds;
    TAlignment Alignment = taLeftJustify;
};

// A drop-down list. The height is that of the closed list; the system sets it
// from the font.
struct TComboBoxLayout {
    TBounds Bounds;
    int TabOrder;
};

enum class TButtonRole { Plain, Default, Cancel };

struct TButtonLayout {
    const char* Caption;
    TBounds Bounds;
    int TabOrder;
    TButtonRole Role = TButtonRole::Plain;
};
