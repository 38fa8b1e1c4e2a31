// The French/English table and the translation of one text.
#pragma once

#include <array>
#include <string>

namespace kalderyn::core {

inline constexpr int LanguageRows = 32;

// Column 1 French, column 2 English; texts in UTF-8.
using LanguageTableType = std::array<std::array<std::string, 2>, LanguageRows>;

// Fills the table. The program calls it once at start, before any switch; the
// table is filled on first use anyway, so no order of calls can find it empty.
void InitLanguageTable();

// The table, filled once and never changed afterwards.
const LanguageTableType& LanguageTable();

// text with the letters A to Z in lower case; accented letters stay as they are.
std::string asciiLower(std::string text);

// Looks text up in column `from` (ASCII letters compared without case) and returns
// the same row's text of column `to`; a text found in no row comes back unchanged.
std::string TranslateText(const std::string& text, int from, int to);

} // namespace kalderyn::core
