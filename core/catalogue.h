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

namespace texts {

// ---- The file test and its result ----

// ---- Caveats ----

// ---- The drive's own tests ----

// A file of the volume read on the file path, gone or changed since the walk: never the medium's fault.
inline constexpr Text ScanPassedOver{"Balayage : %1 zone(s) passée(s), leur fichier a disparu ou changé depuis le "
                                     "parcours (%2) ; le support n'y est pour rien.",
                                     "Scan: %1 zone(s) passed over, their file was gone or changed since the walk "
                                     "(%2); this says nothing of the medium."};
inline constexpr Text AccessPassedOver{"Temps d'accès : %1 lecture(s) passée(s), leur fichier a disparu ou changé "
                                       "depuis le parcours (%2) ; le support n'y est pour rien.",
                                       "Access time: %1 read(s) passed over, their file was gone or changed since the "
                                       "walk (%2); this says nothing of the medium."};

// ---- The results store and the history ----

// ---- The command line ----

// ---- The surface scan ----

} // namespace texts

} // namespace kalderyn::core
