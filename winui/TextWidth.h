// How wide a line of text is drawn in a font, so that controls can be made
// wide enough for their texts in whatever face the system gives the form.
#pragma once

#include "WinApi.h"

#include <string>

// The width in pixels of a caption drawn on one line in the font, as a label
// or a button draws it: an '&' marks the next letter and takes no room
// itself ("&&" draws one '&').
int CaptionWidth(HFONT font, const std::string& text);

// The width in pixels of a text drawn on one line in the font as it is, every
// '&' included, as a list draws its items.
int LiteralTextWidth(HFONT font, const std::string& text);
