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

// The language (1 French, 2 English) of a locale, from the values of LC_ALL,
// LC_MESSAGES and LANG, the first that is not empty counting: French for the
// language "fr" (fr, fr_FR.UTF-8, fr_CA@euro...) and where no language is named
// (none set, C or POSIX, in any encoding), the program's own language; English
// for any other.
int LanguageOfLocale(const std::string& lcAll, const std::string& lcMessages, const std::string& lang);

} // namespace kalderyn::core
