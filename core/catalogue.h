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

// ---- The command line ----

// ---- The surface scan ----

inline constexpr Text SurfaceGood{"Bon : chaque bloc a été lu, aucun lentement.",
                                  "Good: every block was read, none slowly."};
inline constexpr Text SurfaceWorn{
    "Usé : chaque bloc a été lu, mais %1 zone(s) lentement (%2) et %3 seulement à un nouvel essai (%4).",
    "Worn: every block was read, but %1 area(s) slowly (%2) and %3 only when tried again (%4)."};
inline constexpr Text SurfaceDamaged{"Endommagé : %1 zone(s) illisible(s) (%2), %3 zone(s) lue(s) lentement (%4).",
                                     "Damaged: %1 unreadable area(s) (%2), %3 area(s) read slowly (%4)."};
inline constexpr Text SurfaceCut{"Analyse interrompue, sans verdict : %1 % des places à lire traitées.",
                                 "Scan cut short, no verdict: %1 % of the places to read done."};
inline constexpr Text SurfaceDevicePath{"Lu : le périphérique %1 en entier, par blocs de %2 octets.",
                                        "Read: the whole device %1, in blocks of %2 bytes."};
inline constexpr Text SurfaceFilesPath{"Lu : les fichiers du volume à leur place sur %1 (%2 sur %3), par blocs de %4 "
                                       "octets ; le reste du support n'est pas lu.",
                                       "Read: the volume's files where they lie on %1 (%2 of %3), in blocks of %4 "
                                       "bytes; the rest of the medium is not read."};
inline constexpr Text SurfaceBuckets{"Temps de lecture :", "Read times:"};
inline constexpr Text SurfaceReads{"lectures", "reads"};
inline constexpr Text SurfaceBlocks{"blocs", "blocks"};
inline constexpr Text SurfaceUnreadable{"illisible", "unreadable"};
inline constexpr Text SurfaceUnreadableAreas{"Zones illisibles :", "Unreadable areas:"};
inline constexpr Text SurfaceSlowAreas{"Zones lentes :", "Slow areas:"};
inline constexpr Text SurfaceRecoveredAreas{"Zones lues seulement à un nouvel essai :",
                                            "Areas read only when tried again:"};
inline constexpr Text SurfaceArea{"à %1 (%2 %), %3", "at %1 (%2 %), %3"};
inline constexpr Text SurfaceStructures{"structures du système de fichiers", "file system structures"};
inline constexpr Text SurfaceFilesAtRisk{"Fichiers en danger :", "Files at risk:"};
inline constexpr Text SurfaceNoFileAtRisk{"Aucun fichier en danger.", "No file at risk."};
inline constexpr Text SurfaceSpinUp{"Démarrage du disque : %1 ms.", "Spin-up: %1 ms."};
inline constexpr Text SurfaceMediumGone{"Le support a disparu pendant l'analyse : %1",
                                        "The medium went away during the scan: %1"};
inline constexpr Text SurfaceNotAMap{"Ce n'est pas un fichier de carte de ddrescue ; il n'est pas modifié : %1",
                                     "This is not a ddrescue map file; it is left as it is: %1"};
inline constexpr Text SurfaceMapOtherSize{
    "La carte n'a pas la taille du support (%1 octets) ; elle n'est pas modifiée : %2",
    "The map does not have the medium's size (%1 bytes); it is left as it is: %2"};
inline constexpr Text SurfaceMapResumed{"Reprise de la carte %1 : %2 % déjà traités.",
                                        "Resuming from the map %1: %2 % already done."};
inline constexpr Text SurfaceMapNotSaved{"La carte n'a pu être écrite (la précédente reste entière) : %1",
                                         "The map could not be written (the one before stays whole): %1"};
inline constexpr Text SurfaceOptionsAlone{"--retries et --map vont avec --surface",
                                          "--retries and --map go with --surface"};
inline constexpr Text SurfaceProgressReading{"Lecture", "Reading"};
inline constexpr Text SurfaceProgressNarrowing{"Bords des erreurs", "Narrowing errors"};
inline constexpr Text SurfaceProgressRetrying{"Nouvel essai", "Retrying"};
inline constexpr Text SurfaceProgressLine{"%1 : %2 (%3 %), %4 illisible(s), reste %5",
                                          "%1: %2 (%3 %), %4 unreadable, %5 left"};

} // namespace texts

} // namespace kalderyn::core
