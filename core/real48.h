// The program's floating-point values are 6-byte reals: each operation runs at
// extended precision and every stored result is rounded to a 40-bit significand,
// half to even. It only shows at ties, and there
// it decides the last digit of a factor or an average.
#pragma once

#include <cstdint>
#include <string>

namespace kalderyn::core {

// Rounds to the nearest value with a 40-bit significand, half to even.
long double toReal48(long double value);

// Rounds to the nearest integer, half to even.
std::int64_t roundHalfEven(long double value);

// Writes value with the pattern "0.00": at least one integer digit, two decimals,
// the exact stored value rounded half away from zero, decimalSeparator between.
std::string formatFloat00(long double value, char decimalSeparator);

// Parses a decimal number written with decimalSeparator (surrounding blanks allowed).
// Throws ConvertError when text is not a number.
long double parseFloat(const std::string& text, char decimalSeparator);

} // namespace kalderyn::core
