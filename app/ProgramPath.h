// Where the program runs from, and so where its settings live.
#pragma once

#include "WideText.h"

// The program's own file name, whole however long: the system's wide name,
// since the code page cannot spell every folder a user may unpack it into.
WideString ProgramPath();

// The settings file of a program: its path with the extension ".ini".
WideString SettingsFileFor(const WideString& programPath);
