// Identifiers of the program's resources, shared by the resource script and
// the code.
#pragma once

// The program's icon. The shell shows a program's icon with the lowest
// identifier, so nothing may come before it.
#define IDI_OSTRELLE 1
