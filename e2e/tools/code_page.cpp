// Tells the code pages Windows gives a program, which under Wine follow the
// locale it runs in: prints "ANSI OEM" (GetACP and GetOEMCP: 1252 437 in an
// English or C locale, 932 932 in a Japanese one).
#include "WinApi.h"

#include <cstdio>

int main() {
    std::printf("%u %u\n", GetACP(), GetOEMCP());
    return 0;
}
