// The Windows interfaces the program uses: the system's own on Windows, the
// project's host stand-ins elsewhere, so the portable code compiles and is
// tested natively with the sanitizers.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>
#else
#include "HostWinApi.h"
#endif
