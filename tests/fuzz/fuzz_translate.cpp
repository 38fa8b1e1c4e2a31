// TranslateText on any text and any pair of columns.
//
// Input: one byte for each column (taken modulo 5, so -1 to 3 with the two real
// columns 1 and 2 and values outside them), then the text.
#include "fuzzcheck.h"

#include "core/languages.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace kalderyn::core;

namespace {

// The test's own folding of A to Z, written apart from the program's.
std::string oracleLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The row whose text in column holds text without regard to ASCII case, or -1.
int rowOf(const std::string& text, int column)
{
    const auto& table = LanguageTable();
    for (std::size_t row = 0; row < table.size(); ++row)
        if (oracleLower(table[row][static_cast<std::size_t>(column - 1)]) == oracleLower(text))
            return static_cast<int>(row);
    return -1;
}

bool isColumn(int column)
{
    return column == 1 || column == 2;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int from = data[0] % 5 - 1;
    const int to = data[1] % 5 - 1;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

    const std::string result = TranslateText(text, from, to);
    if (!isColumn(from) || !isColumn(to)) {
        FUZZ_CHECK(result == text);
        return 0;
    }
    const int row = rowOf(text, from);
    if (row < 0) {
        FUZZ_CHECK(result == text);
        return 0;
    }
    FUZZ_CHECK(result == LanguageTable()[static_cast<std::size_t>(row)][static_cast<std::size_t>(to - 1)]);

    // Translating back finds the same row: the text returns, at most with its
    // ASCII letters in the table's case.
    const std::string back = TranslateText(result, to, from);
    FUZZ_CHECK(oracleLower(back) == oracleLower(text));
    FUZZ_CHECK(TranslateText(back, from, to) == result);
    return 0;
}
