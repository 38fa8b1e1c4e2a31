// The result texts, the factor and the average of the tests so far.
#include "core/errors.h"
#include "core/results.h"

#include <gtest/gtest.h>

namespace kalderyn::core {
namespace {

TEST(Results, SpeedAndFactorTexts)
{
    struct Case {
        std::int64_t speed;
        char separator;
        const char* speedLabel;
        const char* factorLabel;
    } const cases[] = {
        {300, '.', "300 Ko / s", "X 2.00"},   {1000, '.', "1000 Ko / s", "X 6.67"},
        {1000, ',', "1000 Ko / s", "X 6,67"}, {0, '.', "0 Ko / s", "X 0.00"},
        {149, ',', "149 Ko / s", "X 0,99"},   {7'500'000'000, '.', "7500000000 Ko / s", "X 50000000.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factorLabel);
        EXPECT_EQ(speedText(c.speed), c.speedLabel);
        const std::string label = factorLabelText(factorText(factorOf(c.speed), c.separator));
        EXPECT_EQ(label, c.factorLabel);
        EXPECT_EQ("X " + factorFromLabel(label), label);
    }
}

TEST(Results, TestNumberText)
{
    EXPECT_EQ(testNumberText(1), "Test n\u00b0 1");
    EXPECT_EQ(testNumberText(12), "Test n\u00b0 12");
}

TEST(Results, AverageOfHistoryAndCurrentFactor)
{
    struct Case {
        const char* name;
        std::vector<std::string> history;
        std::string current;
        char separator;
        std::string expected;
    } const cases[] = {
        {"three tests", {"2.00", "2.10"}, "2.30", '.', "2.13"},
        {"comma locale", {"2,00", "2,10"}, "2,30", ',', "2,13"},
        {"first test alone", {}, "6,67", ',', "6,67"},
        // Ties of the decimal value: the sum and the quotient, each stored as a
        // 6-byte real, decide the side; plain doubles would give 1.54 and 10.55.
        {"stored tie rounds down", {"1,62"}, "1,45", ',', "1,53"},
        {"stored tie rounds up", {"9.96"}, "11.15", '.', "10.56"},
        // Two values summed, two values divided by, whatever the test number.
        {"after a failed restart", {"2314.74"}, "10101.01", '.', "6207.88"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(averageText(c.history, c.current, c.separator), c.expected);
    }
}

TEST(Results, AverageRefusesWhatIsNotANumber)
{
    EXPECT_THROW(averageText({"2.00"}, "2,10", ','), ConvertError);
    EXPECT_THROW(averageText({}, "n", '.'), ConvertError);
}

} // namespace
} // namespace kalderyn::core
