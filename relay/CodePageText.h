// Text crosses between the program's 8-bit text (system code page) and the
// wave interface's wide text here.
//
// A device is chosen by the 8-bit text of its name, which is converted back
// to wide text for the lookup, so a name survives only if the code page
// carries it unchanged both ways. Windows' best-fit mapping would quietly
// turn "Cafė" into "Cafe", and the lookup would open another device that
// really has that name. So the conversion to 8 bits is done without best fit,
// and a name in which the code page's default character had to stand in for
// a character is not carried: no device is ever found by it.
#pragma once

#include "mWavInOut.h"

#include <string>

WideString AnsiToWide(const std::string& text);

// The 8-bit text of `text`. `carried`, when given, tells whether the code page
// holds the text exactly; when it does not, the result has the code page's
// default character for each character the code page lacks (and is empty if
// the text cannot be converted at all).
std::string WideToAnsi(const WideString& text, bool* carried = nullptr);

// What the device list shows for a playback device's product name: the name
// itself when the code page carries it. Otherwise the user still sees that the
// device is there, by the name as far as the code page goes and a note that
// makes the text longer than any product name, so that choosing it can never
// open a device, not even one really named like its default-character form.
std::string DeviceListName(const WideString& productName);

inline constexpr char UncarriedNameNote[] = "(name outside the system code page)";
static_assert(sizeof UncarriedNameNote - 1 > MAXPNAMELEN);
