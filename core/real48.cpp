#include "real48.h"

#include "errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kalderyn::core {

// The arithmetic runs on the x87 extended type, and each stored result is rounded
// once more to 40 bits: the figures shown are those of that rule.
static_assert(std::numeric_limits<long double>::digits >= 64, "long double must be the extended type");

namespace {

constexpr int Real48Digits = 40; // significand bits, the hidden one included

// Nearest integer, half to even, exact for every long double.
long double nearestEven(long double value)
{
    const long double below = std::floor(value);
    const long double fraction = value - below; // exact
    if (fraction > 0.5L)
        return below + 1;
    if (fraction == 0.5L && std::fmod(below, 2.0L) != 0)
        return below + 1;
    return below;
}

// Decimal digits of a non-negative integral value, however large.
std::string integerDigits(long double value)
{
    if (value < 18446744073709551616.0L) // 2^64
        return std::to_string(static_cast<unsigned long long>(value));
    std::string digits;
    while (value >= 1) {
        const long double digit = std::fmod(value, 10.0L);
        digits.push_back(static_cast<char>('0' + static_cast<int>(digit)));
        value = (value - digit) / 10; // exact: a multiple of ten divided by ten
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

[[noreturn]] void notANumber(const std::string& text)
{
    throw ConvertError("'" + text + "' n'est pas une valeur à virgule flottante correcte");
}

} // namespace

long double toReal48(long double value)
{
    if (value == 0 || !std::isfinite(value))
        return value;
    int exponent = 0;
    const long double fraction = std::frexp(value, &exponent); // 0.5 <= |fraction| < 1
    const long double significand = nearestEven(std::ldexp(fraction, Real48Digits));
    return std::ldexp(significand, exponent - Real48Digits);
}

std::int64_t roundHalfEven(long double value)
{
    if (std::isnan(value))
        return 0;
    const long double rounded = nearestEven(value);
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    if (rounded <= static_cast<long double>(lowest))
        return lowest;
    if (rounded >= static_cast<long double>(highest)) // 2^63, itself out of range
        return highest;
    return static_cast<std::int64_t>(rounded);
}

std::string formatFloat00(long double value, char decimalSeparator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    // A stored value has 40 significant bits, so value * 100 is exact and the
    // rounding below sees the true value, ties included.
    const long double hundredths = std::round(value * 100); // half away from zero
    std::string digits = integerDigits(std::fabs(hundredths));
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    digits.insert(digits.size() - 2, 1, decimalSeparator);
    return hundredths < 0 ? "-" + digits : digits;
}

long double parseFloat(const std::string& text, char decimalSeparator)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    auto first = std::find_if_not(text.begin(), text.end(), isBlank);
    auto last = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(first), isBlank).base();
    std::string number(first, last);

    bool negative = false;
    if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
        negative = number.front() == '-';
        number.erase(0, 1);
    }
    // Only digits, one separator and an exponent: no "inf", "nan", hexadecimal or
    // a separator of another locale.
    if (number.empty() ||
        number.find_first_not_of("0123456789eE+-" + std::string(1, decimalSeparator)) != std::string::npos)
        notANumber(text);
    if (decimalSeparator != '.')
        std::replace(number.begin(), number.end(), decimalSeparator, '.');
    if (number.front() == '+' || number.front() == '-')
        notANumber(text);

    long double value = 0;
    const char* begin = number.data();
    const char* end = begin + number.size();
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error != std::errc() || stop != end)
        notANumber(text);
    return negative ? -value : value;
}

} // namespace kalderyn::core
