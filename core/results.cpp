#include "results.h"

#include "real48.h"

namespace kalderyn::core {

long double factorOf(std::int64_t speed)
{
    // The multiplier, not a division by 150: the constant is rounded once, at
    // extended precision, and the product once more when it is stored.
    constexpr long double perSingleSpeed = 1.0L / SingleSpeedRate;
    return toReal48(static_cast<long double>(speed) * perSingleSpeed);
}

std::string speedText(std::int64_t speed)
{
    return std::to_string(speed) + " Ko / s";
}

std::string factorText(long double factor, char decimalSeparator)
{
    return formatFloat00(factor, decimalSeparator);
}

std::string factorLabelText(const std::string& factorText)
{
    return "X " + factorText;
}

std::string factorFromLabel(const std::string& labelText)
{
    return labelText.size() > 2 ? labelText.substr(2) : std::string();
}

std::string testNumberText(int testNumber)
{
    return "Test n° " + std::to_string(testNumber);
}

std::string averageText(const std::vector<std::string>& history, const std::string& currentFactorText,
                        char decimalSeparator)
{
    // The sum is a stored value: each text is parsed at extended precision, added,
    // and the sum rounded to the stored type after every addition.
    long double sum = 0;
    for (const auto& item : history)
        sum = toReal48(sum + parseFloat(item, decimalSeparator));
    sum = toReal48(sum + parseFloat(currentFactorText, decimalSeparator));
    // The divisor is the count of the values summed, not the test number: a test whose
    // run failed is numbered but has no figure of its own.
    const auto values = static_cast<long double>(history.size() + 1);
    const long double average = toReal48(sum / toReal48(values));
    return formatFloat00(average, decimalSeparator);
}

} // namespace kalderyn::core
