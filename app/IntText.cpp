#include "IntText.h"

#include <limits>

namespace {

constexpr std::uint64_t LargestPositive = std::numeric_limits<std::int64_t>::max();

int DigitValue(char c, unsigned base) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::int64_t> TryStrToInt64(std::string_view text) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos)
        return std::nullopt;

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }

    unsigned base = 10;
    if (text.substr(i, 1) == "$") {
        base = 16;
        i += 1;
    } else if (text.substr(i, 2) == "0x" || text.substr(i, 2) == "0X") {
        base = 16;
        i += 2;
    }

    // Only a decimal number may reach the most negative value; hexadecimal
    // stops at the largest positive one even with a minus sign before it.
    const std::uint64_t limit = base == 10 && negative ? LargestPositive + 1 : LargestPositive;
    const std::size_t firstDigit = i;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0)
            return std::nullopt;
        if (magnitude > (limit - static_cast<unsigned>(digit)) / base)
            return std::nullopt;
        magnitude = magnitude * base + static_cast<unsigned>(digit);
    }
    if (i == firstDigit)
        return std::nullopt;
    return static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
}
