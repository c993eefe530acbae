// Where the program runs from, and so where its settings live.
#pragma once

#include "WideText.h"

// The program's own file name, never cut: the system's wide name, since the
// code page cannot spell every folder a user may unpack it into. (The file
// calls take it as a plain path, so beyond MAX_PATH Windows may refuse them.)
WideString ProgramPath();

// The settings file of a program: its path with the extension ".ini".
WideString SettingsFileFor(const WideString& programPath);
