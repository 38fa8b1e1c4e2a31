// The stored-real rounding and the "0.00" texts it feeds.
#include "core/errors.h"
#include "core/real48.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kalderyn::core {
namespace {

TEST(Real48, RoundsToFortyBitsHalfToEven)
{
    // From 1 up to 2, 40 significant bits are the leading 1 and 39 more, so neighbours lie 2^-39
    // apart. 1 + ulp / 2 is a tie between 1, whose last bit is even, and 1 + ulp, so it goes down;
    // 1 + 3/2 ulp goes up to the even 1 + 2 ulp.
    const long double ulp = std::ldexp(1.0L, -39); // at 1.0, 40 significant bits
    struct Case {
        const char* name;
        long double value;
        long double expected;
    } const cases[] = {
        {"exact stays", 1 + ulp, 1 + ulp},
        {"below half rounds down", 1 + ulp / 4, 1},
        {"above half rounds up", 1 + ulp * 3 / 4, 1 + ulp},
        {"tie to even below", 1 + ulp / 2, 1},
        {"tie to even above", 1 + ulp * 3 / 2, 1 + 2 * ulp},
        {"negative tie", -(1 + ulp * 3 / 2), -(1 + 2 * ulp)},
        {"carry into next power", 2 - ulp / 2, 2},
        {"zero", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toReal48(c.value), c.expected);
    }
    EXPECT_TRUE(std::isinf(toReal48(INFINITY)));
}

// Halves go to the even neighbour, and values too large for 64 bits stop at the limit on their
// side instead of overflowing.
TEST(Real48, RoundHalfEvenToInteger)
{
    struct Case {
        long double value;
        std::int64_t expected;
    } const cases[] = {
        {1500.5L, 1500}, {1501.5L, 1502}, {1500.49L, 1500},   {1500.51L, 1501},    {-2.5L, -2},
        {-3.5L, -4},     {0, 0},          {1e30L, INT64_MAX}, {-1e30L, INT64_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.value));
        EXPECT_EQ(roundHalfEven(c.value), c.expected);
    }
}

// Ties go away from zero here, unlike in the two roundings above: 0.125 is exact in binary and
// gives 0,13, where half to even would give 0,12. A value that rounds to zero loses its minus
// sign, and 1e20 keeps its digits although no 64-bit integer can hold it.
TEST(Real48, FormatsWithPattern00)
{
    struct Case {
        long double value;
        char separator;
        const char* expected;
    } const cases[] = {
        {2, '.', "2.00"},
        {2, ',', "2,00"},
        {0, '.', "0.00"},
        {0.05L, '.', "0.05"},
        {0.125L, ',', "0,13"}, // exact tie: away from zero
        {-0.125L, '.', "-0.13"},
        {-0.001L, '.', "0.00"},
        {6.6666L, '.', "6.67"},
        {123456789.994L, '.', "123456789.99"},
        {1e20L, '.', "100000000000000000000.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatFloat00(c.value, c.separator), c.expected);
    }
}

TEST(Real48, ParsesWithTheGivenSeparatorOnly)
{
    struct Case {
        const char* text;
        char separator;
        long double expected;
    } const cases[] = {
        {"2.00", '.', 2},       {"2,33", ',', 2.33L}, {" 1,5 ", ',', 1.5L},
        {"-0.25", '.', -0.25L}, {"+7", '.', 7},       {"1e2", '.', 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The comparison is exact, so 2,33 has to be parsed at full long double precision wherever
        // that type is wider than double.
        EXPECT_EQ(parseFloat(c.text, c.separator), c.expected);
    }
    // The C library's strtold would accept inf, nan and 0x10, but they must be refused here, as
    // must a number with text left over.
    for (const char* bad : {"", "  ", "2.00x", "abc", "inf", "nan", "0x10", "1,,5", "--1", "+-1", "1e"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseFloat(bad, ','), ConvertError);
    }
    // The other locale's separator is not a number here, as with the system's own parser.
    EXPECT_THROW(parseFloat("2.00", ','), ConvertError);
    EXPECT_THROW(parseFloat("2,00", '.'), ConvertError);
}

} // namespace
} // namespace kalderyn::core
