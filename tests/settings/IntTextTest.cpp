#include "IntText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();

struct TIntCase {
    std::string text;
    std::optional<std::int64_t> expected;
};

const TIntCase IntCases[] = {
    {"0", 0},
    {"42", 42},
    {"007", 7},
    {"+5", 5},
    {"-5", -5},
    {"-0", 0},
    {"  7", 7},
    {" -7", -7},
    {"9223372036854775807", Max},
    {"9223372036854775808", std::nullopt},
    {"-9223372036854775808", Min},
    {"-9223372036854775809", std::nullopt},
    {"+9223372036854775808", std::nullopt},
    {"99999999999999999999", std::nullopt},
    {"000000000000000000000000009223372036854775807", Max},
    {"$10", 16},
    {"$ff", 255},
    {"$FF", 255},
    {"$aBcD", 0xABCD},
    {"0x10", 16},
    {"0X10", 16},
    {"-0x10", -16},
    {"+$10", 16},
    {" $a", 10},
    {"$7FFFFFFFFFFFFFFF", Max},
    {"$8000000000000000", std::nullopt},
    {"$FFFFFFFFFFFFFFFF", std::nullopt},
    {"$10000000000000000", std::nullopt},
    {"$00000000000000000000001", 1},
    {"-$1", -1},
    {"-$7FFFFFFFFFFFFFFF", -Max},
    {"-$8000000000000000", std::nullopt},
    {"-0x8000000000000000", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"$", std::nullopt},
    {"0x", std::nullopt},
    {"-$", std::nullopt},
    {"7 ", std::nullopt},
    {"2x", std::nullopt},
    {"12a", std::nullopt},
    {"$fg", std::nullopt},
    {"0x1g", std::nullopt},
    {"x10", std::nullopt},
    {"$-1", std::nullopt},
    {"0x+1", std::nullopt},
    {"- 5", std::nullopt},
    {"--5", std::nullopt},
    {"+-5", std::nullopt},
    {"\t5", std::nullopt},
    {"1.5", std::nullopt},
    {"1e3", std::nullopt},
    {"$ 1", std::nullopt},
    {"dword:0000000a", std::nullopt}, // "dword:" becomes "$" before conversion, not in it
    {std::string("5\0", 2), std::nullopt},
};

TEST(TryStrToInt64, ConvertsDecimalAndHexadecimalWithinTheSigned64BitRange) {
    for (const TIntCase& c : IntCases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(TryStrToInt64(c.text), c.expected);
    }
}

} // namespace
