// Integer text as the settings file carries it: decimal, or hexadecimal after
// "$" or "0x" as a registry export writes it once "dword:" has become "$".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Leading spaces, an optional sign, then decimal digits or hexadecimal digits
// after "$", "0x" or "0X", and nothing after them. Empty when the text is not
// such a number or lies outside the signed 64-bit range; a hexadecimal
// magnitude may not exceed the largest positive value whatever its sign.
std::optional<std::int64_t> TryStrToInt64(std::string_view text);
