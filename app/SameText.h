// Settings names match when they differ in letter case alone, by the rules of
// the user's locale.
#pragma once

#include <string_view>

// Both texts are in the system code page. Nothing but letter case is ignored:
// no spaces are trimmed, and none of the equivalences a sorting comparison
// applies (ignorable characters, accents, ligatures) make two names equal.
bool SameText(std::string_view a, std::string_view b);
