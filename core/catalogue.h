// Every text the program says beyond the language table of the three windows: one row
// each, an identifier, the French and the English. The windows and kalderyn-cli ask
// say() for a row in the language in force; a third language would be one more column.
// Rows are grouped by what says them; a text said in two places is one row.
#pragma once

#include "commun.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace kalderyn::core {

// The languages the program speaks: the column of the language table in force.
using Language = LanguageNumber;

// One row of the catalogue. Texts are UTF-8; a "%1", "%2"... stands for what the
// caller puts in (fill()).
struct Text {
    std::string_view french;
    std::string_view english;
};

// The row's text in language: English for English, French otherwise (the program's own
// language, also before any choice).
constexpr std::string_view say(const Text& text, Language language)
{
    return language == English ? text.english : text.french;
}

// text with "%1", "%2"... replaced by the arguments, in order of their numbers.
std::string fill(std::string_view text, std::initializer_list<std::string_view> arguments);

// say() then fill().
inline std::string say(const Text& text, Language language, std::initializer_list<std::string_view> arguments)
{
    return fill(say(text, language), arguments);
}

// French puts a space before ":", ";", "?", "!" and "%": text with each such space made
// a no-break one (U+00A0), so that no line starts with the sign. Rows of the catalogue
// are written so already; this is for texts put together from pieces.
std::string noBreakBeforeSigns(std::string_view text);

namespace texts {

// ---- The file test and its result ----

// ---- Caveats ----

// ---- The drive's own tests ----

// ---- The results store and the history ----

// ---- The main window's menus beyond the design's ----
// Each letter after "&" is the menu's or the item's Alt key: none is used twice in the
// bar, in a menu, or by the main window's buttons (Commencer/Start, Recommencer/Do it
// again, Quitter/Quit), in either language.

inline constexpr Text CurveMenu{"C&ourbe", "&Curve"};
inline constexpr Text ReadCurveItem{"&Courbe de lecture…", "&Read curve…"};
inline constexpr Text DriveMenu{"&Lecteur", "D&rive"};
inline constexpr Text DriveTestItem{"&Test du lecteur…", "&Drive test…"};
inline constexpr Text HistoryMenu{"&Historique", "&History"};
inline constexpr Text HistoryItem{"&Historique…", "&History…"};
inline constexpr Text KeepResultsItem{"&Conserver les résultats", "&Keep the results"};

// ---- The command line ----

// ---- The surface scan ----

} // namespace texts

} // namespace kalderyn::core
