// The texts of a test's result, the X factor and the average of all tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalderyn::core {

// Single-speed CD-ROM rate, Ko/s: a factor of 1.00.
inline constexpr int SingleSpeedRate = 150;

// speed × (1/150), the multiplier held at extended precision, stored as a 6-byte real.
long double factorOf(std::int64_t speed);

// "300 Ko / s"
std::string speedText(std::int64_t speed);

// The factor written with the pattern "0.00".
std::string factorText(long double factor, char decimalSeparator);

// "X 2,00": the text of the factor label.
std::string factorLabelText(const std::string& factorText);

// The factor text back from a factor label: from its third character on.
std::string factorFromLabel(const std::string& labelText);

// "Test n° 3"
std::string testNumberText(int testNumber);

// Average of the history's factor texts and the current one, divided by the number
// of values summed, written with the pattern "0.00". Throws ConvertError on a text
// that is not a number.
std::string averageText(const std::vector<std::string>& history, const std::string& currentFactorText,
                        char decimalSeparator);

} // namespace kalderyn::core
