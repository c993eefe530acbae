// Faces and system sizes for laying forms out on the host, where no font
// exists: every character of a face is as wide as the face's advance, scaled
// to the density like a font of the stored height. The narrow face is about
// as wide as the Tahoma the stored layouts were made with (their labels just
// hold their captions in it); the wide one is a monospaced face like DejaVu
// Sans Mono, in which the stored places cut most texts.
#pragma once

#include "Layout.h"
#include "DrawnCaption.h"

#include <cstdint>
#include <string>

namespace model {

struct TModelFace {
    const char* Name;
    int Advance; // of every character, in tenths of a pixel at 96 pixels per inch
};

inline constexpr TModelFace NarrowFace{"narrow", 48};
inline constexpr TModelFace WideFace{"wide", 66};

// The densities the layout is tried at: 96 pixels per inch and every step of
// a quarter up to three times it.
inline constexpr int Densities[] = {96, 120, 144, 168, 192, 216, 240, 264, 288};

class TModelMeasure final : public TTextMeasure {
public:
    TModelMeasure(TModelFace face, int dpi) : face_(face), dpi_(dpi) {}

    int CaptionWidth(const std::string& text) const override { return Width(AsDrawn(text)); }
    int LiteralWidth(const std::string& text) const override { return Width(text); }

private:
    // Every character as wide as the face's advance, the sum rounded to the
    // nearest pixel.
    int Width(const std::string& text) const {
        const std::int64_t tenthsAt96 = static_cast<std::int64_t>(text.size()) * face_.Advance;
        return static_cast<int>((tenthsAt96 * dpi_ + 480) / 960);
    }

    TModelFace face_;
    int dpi_;
};

// A drop-down list's frame on both sides and its arrow button, and a
// captioned window's frame, as Windows scales its own parts: a vertical scroll
// bar 17 pixels wide at 96 pixels per inch, an edge 2, a caption 23 and a
// border 3.
inline TLayoutMetrics ModelMetrics(int dpi) {
    const auto scale = [dpi](int pixels) { return ScaleToDpi(pixels, dpi); };
    return TLayoutMetrics{dpi, scale(17) + 2 * scale(2),
                          TExtent{2 * scale(3), scale(23) + 2 * scale(3)}};
}

// A place as the failure texts show it.
inline std::string Text(const TPlace& p) {
    return std::to_string(p.Left) + "," + std::to_string(p.Top) + " - " + std::to_string(p.Right) +
           "," + std::to_string(p.Bottom);
}

// Stored bounds at a density: the edges scaled, moved right by the shift.
inline TPlace Scaled(const TBounds& b, int dpi, int shift = 0) {
    return TPlace{ScaleToDpi(b.Left, dpi) + shift, ScaleToDpi(b.Top, dpi),
                  ScaleToDpi(b.Left + b.Width, dpi) + shift, ScaleToDpi(b.Top + b.Height, dpi)};
}

} // namespace model
