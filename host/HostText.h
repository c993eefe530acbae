// Test controls of the host's system code page (HostText.cpp).
#pragma once

#include "HostWinApi.h"

// The code page CP_ACP stands for from now on: 28591 (ISO 8859-1, the
// default), CP_UTF8, as on a system set to use UTF-8 for 8-bit text, or 932,
// Japanese Windows' double-byte code page.
void HostUseCodePage(UINT codePage);
