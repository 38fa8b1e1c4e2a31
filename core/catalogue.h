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

// A test that gave no speed.
inline constexpr Text NoFileRead{"Aucun fichier à lire : rien n'a été mesuré.", "No file to read: nothing was measured."};
inline constexpr Text NoByteRead{"Aucun octet n'a pu être lu dans les fichiers de test : rien n'a été mesuré.",
                                 "No byte could be read from the test files: nothing was measured."};
// %1: the test's number.
inline constexpr Text ReadTooFast{"Test n° %1 : les fichiers ont été lus trop vite pour être chronométrés. "
                                  "Choisissez des fichiers plus gros ou un lecteur plus lent.",
                                  "Test n° %1: the files were read too fast to be timed. Pick larger files or a "
                                  "slower drive."};

// The main window's menus beside the design's.
inline constexpr Text CurveMenu{"Courbe", "Curve"};
inline constexpr Text ReadCurveCommand{"Courbe de lecture…", "Read curve…"};
inline constexpr Text DriveMenu{"Lecteur", "Drive"};
inline constexpr Text DriveTestCommand{"Test du lecteur…", "Drive test…"};
inline constexpr Text HistoryMenu{"Historique", "History"};
inline constexpr Text HistoryCommand{"Historique…", "History…"};
inline constexpr Text KeepResultsCommand{"Conserver les résultats", "Keep the results"};

// ---- Caveats ----

// ---- The drive's own tests ----

// ---- The results store and the history ----

// ---- The command line ----

// %1: the block characters, %2 and %3 the lowest and highest speeds.
inline constexpr Text CurveRow{"Courbe : %1 %2 à %3 Ko / s", "Curve : %1 %2 to %3 Ko / s"};
// %1: the file, or StandardOutput.
inline constexpr Text NoCurveWritten{"Rien n'a été mesuré : aucune courbe écrite dans %1",
                                     "Nothing was measured: no curve written to %1"};
inline constexpr Text StandardOutput{"la sortie standard", "standard output"};
// %1: the folder.
inline constexpr Text MediaFolderBeside{"Dossier de test à côté du programme : %1", "Test folder beside the program: %1"};
// %1: the volume searched.
inline constexpr Text NoMediaFolderBeside{"Pas de dossier media à côté du programme : recherche sur %1",
                                          "No media folder beside the program: searching %1"};
// %1: an error's text, %2 the path it is about.
inline constexpr Text ErrorAtPath{"%1 : %2", "%1: %2"};

// ---- The surface scan ----

} // namespace texts

} // namespace kalderyn::core
