// The font of a form's controls. The stored layout asks for the framework's
// "Default" font, which is the system's default font for dialogs at the
// height the layout was made with.
#pragma once

#include "Handles.h"

// The face the system uses for its own messages (Segoe UI on current
// Windows, Tahoma on older ones and under Wine), so the form looks like the
// rest of the system, at the stored height scaled to the density, so the
// texts fit the stored sizes.
UniqueFont MakeMessageFont(int height, int dpi);
