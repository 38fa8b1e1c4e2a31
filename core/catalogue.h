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

// ---- The results store and the history ----

// What was tested, as a kept result says it.
inline constexpr Text KindMediaFolder{"Dossier media", "Media folder"};
inline constexpr Text KindFoundFiles{"Fichiers trouvés", "Files found"};
inline constexpr Text KindFolder{"Dossier", "Folder"};
inline constexpr Text KindDriveScan{"Lecture du lecteur", "Drive scan"};
inline constexpr Text KindAccessTest{"Temps d'accès", "Access test"};
inline constexpr Text KindOther{"Autre", "Other"};

// Why a result was not kept, or the kept results could not be read; %1 is why.
inline constexpr Text NotKept{"Résultat non conservé : %1.", "Result not kept: %1."};
inline constexpr Text StoreFull{"disque plein", "the disk is full"};
inline constexpr Text StoreReadOnly{"le fichier des résultats ne peut être écrit",
                                    "the results file cannot be written"};
inline constexpr Text StoreRefused{
    "le fichier des résultats ou son dossier est un lien vers celui d'un autre, ou n'est "
    "pas à vous",
    "the results file or its folder is a link to another user's, or not yours"};
inline constexpr Text StoreNewer{"le fichier des résultats vient d'une version plus récente du programme",
                                 "the results file comes from a newer version of the program"};
inline constexpr Text StoreDamaged{"le fichier des résultats est endommagé", "the results file is damaged"};
inline constexpr Text StoreBusy{"le fichier des résultats est resté occupé", "the results file stayed busy"};
inline constexpr Text StoreNotWritten{"le fichier des résultats n'a pu être écrit",
                                      "the results file could not be written"};
inline constexpr Text StoreNotRead{"le fichier des résultats n'a pu être lu", "the results file could not be read"};
inline constexpr Text StoreUnreadable{"Résultats conservés illisibles : %1.", "Kept results unreadable: %1."};
inline constexpr Text StoreUnchanged{"Résultats conservés inchangés : %1.", "Kept results unchanged: %1."};
inline constexpr Text StoreMovedDamaged{"Le fichier des résultats était endommagé : il a été mis de côté sous %1.",
                                        "The results file was damaged: it was moved aside to %1."};
inline constexpr Text StoreMovedForeign{"Le fichier des résultats n'était pas celui de Kalderyn : il a été mis de "
                                        "côté sous %1.",
                                        "The results file was not Kalderyn's: it was moved aside to %1."};
inline constexpr Text StoreNewBegun{"Un nouveau a été commencé.", "A new one was begun."};
inline constexpr Text StoreSalvaged{"Résultats recopiés dans le nouveau : %1 ; perdus : %2.",
                                    "Results copied into the new one: %1; lost: %2."};
inline constexpr Text StoreNewerRead{"Le fichier des résultats vient d'une version plus récente du programme : il est "
                                     "lu, jamais écrit.",
                                     "The results file comes from a newer version of the program: it is read, never "
                                     "written."};
inline constexpr Text NoResultKept{"Aucun résultat conservé.", "No result kept."};
inline constexpr Text NoResultNumbered{"Aucun résultat conservé sous le numéro %1",
                                       "No result kept under the number %1"};
inline constexpr Text ResultsForgotten{"%1 résultat(s) oublié(s).", "%1 result(s) forgotten."};
inline constexpr Text ResultsExported{"%1 résultat(s) exporté(s) dans %2", "%1 result(s) exported to %2"};
inline constexpr Text ResultsKept{"%1 résultat(s) conservé(s)", "%1 result(s) kept"};
inline constexpr Text ResultsReading{"Lecture des résultats…", "Reading the results…"};

// The history's columns and lines.
inline constexpr Text HistoryNumber{"N°", "ID"};
inline constexpr Text HistoryDate{"Date (UTC)", "Date (UTC)"};
inline constexpr Text HistoryKind{"Sorte", "Kind"};
inline constexpr Text HistorySpeed{"Vitesse", "Speed"};
inline constexpr Text HistoryPlace{"Lecteur ou volume", "Drive or volume"};
inline constexpr Text HistoryDifference{"écart", "difference"};
inline constexpr Text HistoryUnknownVolume{"(volume inconnu)", "(unknown volume)"};
inline constexpr Text ResultNumbered{"Résultat n° %1", "Result n° %1"};
inline constexpr Text ResultProgram{"Programme", "Program"};
inline constexpr Text ResultDrive{"Lecteur", "Drive"};
inline constexpr Text ResultMountPoint{"Point de montage", "Mount point"};
inline constexpr Text ResultLabel{"Nom du volume", "Volume label"};
inline constexpr Text ResultExactSpeed{"Vitesse exacte", "Exact speed"};
inline constexpr Text ResultFileBytes{"%1 octets, %2 ms", "%1 bytes, %2 ms"};
inline constexpr Text ResultCurve{"Courbe", "Curve"};
inline constexpr Text AccessAverage{"Temps d'accès moyen", "Average access time"};
inline constexpr Text AccessShortest{"Plus court", "Shortest"};
inline constexpr Text AccessLongest{"Plus long", "Longest"};
inline constexpr Text AccessThirdStroke{"Tiers de course", "One-third stroke"};
inline constexpr Text AccessFullStroke{"Course complète", "Full stroke"};
inline constexpr Text ScanModeLabel{"Lecture", "Scan"};
inline constexpr Text ScanQuick{"rapide", "quick"};
inline constexpr Text ScanFull{"complète", "full"};
inline constexpr Text ScanStart{"Début", "Start"};
inline constexpr Text ScanEnd{"Fin", "End"};
inline constexpr Text ScanLowest{"Plus lente", "Lowest"};
inline constexpr Text ScanHighest{"Plus rapide", "Highest"};
inline constexpr Text ScanPattern{"Allure", "Pattern"};
inline constexpr Text ScanFit{"%1 (accord %2 %)", "%1 (fit %2 %)"};
inline constexpr Text ScanSpinUp{"Mise en rotation", "Spin-up"};
inline constexpr Text ScanNoSpinUp{"aucune", "none"};

// The history window.
inline constexpr Text HistoryTitle{"Historique", "History"};
inline constexpr Text HistoryDelete{"&Supprimer", "&Delete"};
inline constexpr Text HistoryExport{"&Exporter…", "&Export…"};
inline constexpr Text HistoryExportTitle{"Exporter…", "Export…"};
inline constexpr Text HistoryPlotEmpty{"Sélectionnez des résultats pour voir leurs courbes",
                                       "Select results to see their curves"};
inline constexpr Text HistoryListName{"Résultats conservés", "Kept results"};
inline constexpr Text HistoryPlotName{"Courbes des résultats choisis", "Curves of the selected results"};
inline constexpr Text HistoryDeleteAsk{"Supprimer %1 résultat(s) conservé(s) ?", "Delete %1 kept result(s)?"};
inline constexpr Text ListSeparator{" ; ", "; "};

// ---- The command line ----

// ---- The surface scan ----

} // namespace texts

} // namespace kalderyn::core
