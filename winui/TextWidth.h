// How wide a line of text is drawn in a font, so that controls can be made
// wide enough for their texts in whatever face the system gives the form.
#pragma once

#include "WinApi.h"

#include <string>

// The width in pixels of the text drawn on one line in the font, an '&'
// marking the next letter as a static control draws it.
int TextWidth(HFONT font, const std::string& text);
