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

// The language a text is said in: English for English, French for any other number (no
// choice made yet, or a number from a settings file this program does not know).
constexpr Language spoken(int language)
{
    return language == English ? English : French;
}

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

// A text said of a count: its row for one thing and its row for several.
struct CountedText {
    Text one;
    Text many;
};

// The row that fits count in language: French says one thing of 0 and 1, English of 1 only.
const Text& forCount(const CountedText& text, std::size_t count, Language language);

// The row that fits count in language, %1 the count.
std::string sayCount(const CountedText& text, std::size_t count, Language language);

// French puts a space before ":", ";", "?", "!" and "%": text with each such space made
// a no-break one (U+00A0), so that no line starts with the sign. Rows of the catalogue
// are written so already; this is for texts put together from pieces.
std::string noBreakBeforeSigns(std::string_view text);

namespace texts {

// ---- The file test and its result ----

// A test that gave no speed.
inline constexpr Text NoFileRead{"Aucun fichier à lire : rien n'a été mesuré.",
                                 "No file to read: nothing was measured."};
inline constexpr Text NoByteRead{"Aucun octet n'a pu être lu dans les fichiers de test : rien n'a été mesuré.",
                                 "No byte could be read from the test files: nothing was measured."};
// %1: the test's number.
inline constexpr Text ReadTooFast{"Test n° %1 : les fichiers ont été lus trop vite pour être chronométrés. "
                                  "Choisissez des fichiers plus gros ou un lecteur plus lent.",
                                  "Test n° %1: the files were read too fast to be timed. Pick larger files or a "
                                  "slower drive."};

// Where a read curve is saved: the save box's filters.
inline constexpr Text PlotFileFilters{"Image PNG (*.png);;Dessin SVG (*.svg);;Tableau CSV (*.csv)",
                                      "PNG image (*.png);;SVG drawing (*.svg);;CSV table (*.csv)"};
// The read curve's plot. After a share of the medium along the top edge.
inline constexpr Text PlotPercentSign{"\u00a0%", "%"};
// The legend's last row when not all curves fit; %1 how many are left out.
inline constexpr Text PlotMoreInLegend{"… %1 de plus", "… %1 more"};
// The legend's row for the curves of the earlier tests, drawn alike.
inline constexpr Text PlotEarlierTests{"tests précédents", "earlier tests"};
// Under the pointer, between the position on the medium and the speed there.
inline constexpr Text PlotPositionUnit{"\u00a0Mo\u00a0: ", "\u00a0Mo: "};
// Between the curve window's description and what its plot leaves out.
inline constexpr Text PlotDescriptionThen{"\u00a0; ", "; "};
// The read curve's titles and axes.
inline constexpr Text CurveTitle{"Courbe de lecture", "Read curve"};
inline constexpr Text CurveDeviceAxis{"Position sur le support (Mo\u00a0=\u00a01\u00a0000\u00a0000 octets)",
                                      "Position on the medium (Mo = 1,000,000 bytes)"};
inline constexpr Text CurveRunBytesAxis{"Octets lus depuis le début du test (Mo\u00a0=\u00a01\u00a0000\u00a0000 "
                                        "octets)\u00a0: le volume ne donne pas de position sur le support",
                                        "Bytes read since the start of the test (Mo = 1,000,000 bytes): the volume "
                                        "gives no position on the medium"};
inline constexpr Text CurveReadBytesAxis{"Octets lus depuis le début du test (Mo\u00a0=\u00a01\u00a0000\u00a0000 "
                                         "octets)\u00a0: les fichiers sont éloignés sur le support",
                                         "Bytes read since the start of the test (Mo = 1,000,000 bytes): the files "
                                         "lie far apart on the medium"};
inline constexpr Text CurveNone{"Aucun test n'a encore été fait.", "No test has been run yet."};
inline constexpr Text CurveSave{"Enregistrer…", "Save…"};
// The curve's description, for screen readers: %1 to %3 the lowest, mean and highest
// speeds, %4 and %5 where the slowest part begins and ends in Mo.
inline constexpr Text CurveDescriptionOnMedium{
    "minimum\u00a0: %1, moyenne\u00a0: %2, maximum\u00a0: %3\u00a0; partie la plus lente\u00a0: %4–%5\u00a0Mo sur le "
    "support",
    "lowest: %1, mean: %2, highest: %3; slowest part: %4–%5\u00a0Mo on the medium"};
inline constexpr Text CurveDescriptionOfBytesRead{
    "minimum\u00a0: %1, moyenne\u00a0: %2, maximum\u00a0: %3\u00a0; partie la plus lente\u00a0: %4–%5\u00a0Mo des "
    "octets lus",
    "lowest: %1, mean: %2, highest: %3; slowest part: %4–%5\u00a0Mo of the bytes read"};
// Points above the plot's scale; %1 how many, %2 the scale's speed.
inline constexpr CountedText CurveClipped{
    {"%1 point au-delà de %2 (lecture servie par un cache\u00a0?) est dessiné sur le bord supérieur, marqué ▲",
     "%1 point above %2 (a read served from a cache?) is drawn at the top edge, marked ▲"},
    {"%1 points au-delà de %2 (lectures servies par un cache\u00a0?) sont dessinés sur le bord supérieur, marqués ▲",
     "%1 points above %2 (reads served from a cache?) are drawn at the top edge, marked ▲"}};

// After a volume, in the search's list, while it does not answer.
inline constexpr Text NotAnswering{" (ne répond pas)", " (not answering)"};

// ---- Caveats ----

// The whole sentences. %1: the tick's share of the time, in percent.
inline constexpr Text UncertaintySentence{
    "Incertitude : ± %1 % (chronométrage à la milliseconde) ; des fichiers plus gros donneraient une mesure plus "
    "précise.",
    "Uncertainty: ± %1 % (millisecond timing); larger files would give a more precise figure."};
// %1: ms of processor time, %2: ms of reading.
inline constexpr Text ProcessorSentence{
    "Le processeur, et non le lecteur, a limité cette mesure (%1 ms de processeur sur %2 ms de lecture).",
    "The processor, not the drive, limited this figure (%1 ms of processor time in %2 ms of reading)."};
// %1: the file, %2: its bytes allocated, %3: its bytes read.
inline constexpr Text HolesSentence{"Ce n'est pas la vitesse du lecteur : le fichier %1 est surtout fait de trous "
                                    "(%2 octets alloués sur %3 lus), qui ne sont pas lus sur le disque.",
                                    "This is not the drive's speed: the file %1 is mostly holes (%2 bytes allocated "
                                    "of %3 read), which are not read from the disk."};
// %1: the device's share of the bytes read, in percent.
inline constexpr Text DeviceShareSentence{
    "Ce n'est pas la vitesse du lecteur : son périphérique n'a fourni que %1 % des octets lus ; le reste venait d'un "
    "cache ou de données compressées.",
    "This is not the drive's speed: its device delivered only %1 % of the bytes read; the rest came from a cache or "
    "from compressed data."};
inline constexpr Text CacheKeptSentence{
    "Remarque : le cache de certains fichiers n'a pu être vidé ; la vitesse peut être celle de la mémoire, pas du "
    "lecteur.",
    "Note: the cache of some files could not be dropped; the speed may be the memory's, not the drive's."};

// The same in a few words, for the window's result page; %1 as above.
inline constexpr Text UncertaintyLine{"Incertitude : ± %1 %", "Uncertainty: ± %1 %"};
inline constexpr Text ProcessorLine{"Limitée par le processeur", "Limited by the processor"};
inline constexpr Text HolesLine{"Fichier à trous : pas le lecteur", "File of holes: not the drive"};
inline constexpr Text DeviceShareLine{"Lu à %1 % sur le lecteur", "Only %1 % read from the drive"};
inline constexpr Text MemoryMediumLine{"Servi par la mémoire : pas un lecteur", "Served from memory: not a drive"};
inline constexpr Text CacheKeptLine{"Cache non vidé : mémoire ?", "Cache kept: memory speed?"};

// ---- The drive's own tests ----

// The report of a run, as both programs word it.
inline constexpr Text DriveLine{"Lecteur : %1", "Drive: %1"};
inline constexpr Text DriveNameUnknown{"nom inconnu", "name unknown"};
inline constexpr Text DriveRemovable{", amovible", ", removable"};
inline constexpr Text DriveFixed{", fixe", ", fixed"};
inline constexpr Text DriveOptical{", optique", ", optical"};
inline constexpr Text DriveDisc{", disque %1", ", disc %1"};
inline constexpr Text ReadTheDevice{"Lecture : le périphérique lui-même.", "Read: the device itself."};
inline constexpr Text ReadTheFiles{"Lecture : les fichiers du volume %1, à leur place sur le support ; la courbe ne "
                                   "couvre que ces places.",
                                   "Read: the files of the volume %1, where they lie on the medium; the curve covers "
                                   "those places only."};
inline constexpr Text ReadTheFilesRefused{
    "Lecture : les fichiers du volume %1, à leur place sur le support (le périphérique n'a pas pu être lu : %2) ; la "
    "courbe ne couvre que ces places.",
    "Read: the files of the volume %1, where they lie on the medium (the device could not be read: %2); the curve "
    "covers those places only."};
inline constexpr Text QuickScanExtent{"Balayage rapide : %1 zones, %2 Mo lisibles sur %3 Mo",
                                      "Quick scan: %1 zones, %2 Mo readable of %3 Mo"};
inline constexpr Text FullScanExtent{"Balayage complet : %1 zones, %2 Mo lisibles sur %3 Mo",
                                     "Full scan: %1 zones, %2 Mo readable of %3 Mo"};
// A row of figures: its label, then its value.
inline constexpr Text ReportRowLine{"%1 : %2", "%1: %2"};
inline constexpr Text SpinUp{"Démarrage", "Spin-up"};
inline constexpr Text SpinUpNone{"aucun, le support tournait déjà", "none, the medium was already turning"};
inline constexpr Text ScanStart{"Début", "Start"};
inline constexpr Text ScanEnd{"Fin", "End"};
inline constexpr Text ScanAverage{"Moyenne", "Average"};
inline constexpr Text ScanLowest{"Minimum", "Lowest"};
inline constexpr Text ScanHighest{"Maximum", "Highest"};
inline constexpr Text ScanPattern{"Profil", "Pattern"};
inline constexpr Text PatternCav{"vitesse angulaire constante (CAV) : la vitesse croît vers l'extérieur",
                                 "constant angular velocity (CAV): the speed grows outwards"};
inline constexpr Text PatternClv{"vitesse linéaire constante (CLV) : vitesse égale partout",
                                 "constant linear velocity (CLV): flat"};
inline constexpr Text PatternZoned{"par zones : vitesse en paliers", "zoned: the speed in steps"};
inline constexpr Text PatternUnknown{"aucun profil reconnu", "no pattern recognised"};
inline constexpr Text PatternAndFit{"%1, ajustement %2 %", "%1, fit %2 %"};
// The pattern while the tests run: it is known only from the whole scan.
inline constexpr Text PatternPending{"…", "…"};
inline constexpr Text ScanSpeed{"Vitesse", "Speed"};
inline constexpr Text NothingTimed{"rien n'a pu être chronométré", "nothing could be timed"};
inline constexpr Text AccessTime{"Temps d'accès", "Access time"};
inline constexpr Text AccessAverage{"Accès moyen", "Access, average"};
inline constexpr Text AccessLowest{"Accès minimum", "Access, lowest"};
inline constexpr Text AccessHighest{"Accès maximum", "Access, highest"};
inline constexpr Text ThirdStroke{"Un tiers de course", "One-third stroke"};
inline constexpr Text FullStroke{"Course complète", "Full stroke"};
inline constexpr Text AccessNotBegunReadError{"non mesuré, les tests se sont arrêtés à l'erreur de lecture",
                                              "not measured, the tests ended at the read error"};
inline constexpr Text AccessNotBegunStopped{"non mesuré, les tests ont été arrêtés avant",
                                            "not measured, the tests were stopped before it"};
inline constexpr Text ReadErrorLine{
    "Erreur de lecture à l'octet %1 (%2 Mo) : %3 : %4. Résultat partiel : ce qui a été lu avant.",
    "Read error at byte %1 (%2 Mo): %3: %4. A partial result: what was read before it."};
inline constexpr Text ScanStopped{"Interrompu : résultat partiel, le support n'a pas été lu jusqu'au bout.",
                                  "Stopped: a partial result, the medium was not read to its end."};
inline constexpr Text AccessStopped{"Interrompu pendant le temps d'accès : résultat partiel.",
                                    "Stopped during the access time: a partial result."};
// When the tests began, in UTC as the history shows it, the scan's kind, and how long they took.
inline constexpr Text ReportWhen{"Le %1 UTC", "On %1 UTC"};
inline constexpr Text ReportQuickScan{"balayage rapide", "quick scan"};
inline constexpr Text ReportFullScan{"balayage complet", "full scan"};
inline constexpr Text ReportAccessOnly{"temps d'accès seul", "access time only"};
inline constexpr Text ReportTook{"durée %1", "took %1"};
inline constexpr Text ReportTookSeconds{"%1 s", "%1 s"};
inline constexpr Text ReportTookMinutes{"%1 min %2 s", "%1 min %2 s"};
// The pattern in a word, for the headline and a saved plot's title.
inline constexpr Text PatternCavShort{"CAV", "CAV"};
inline constexpr Text PatternClvShort{"CLV", "CLV"};
inline constexpr Text PatternZonedShort{"par zones", "zoned"};
inline constexpr Text PatternUnknownShort{"non reconnu", "not recognised"};
// What each figure means: a row's tool tip in the window.
inline constexpr Text SpinUpHint{"Attente de la première lecture quand le support ne tournait pas encore.",
                                 "The wait for the first read while the medium was not yet turning."};
inline constexpr Text ScanStartHint{"Vitesse de lecture au début du support, là où commence le volume.",
                                    "The reading speed at the start of the medium, where the volume begins."};
inline constexpr Text ScanEndHint{"Vitesse de lecture à la fin du support.",
                                  "The reading speed at the end of the medium."};
inline constexpr Text ScanAverageHint{"Vitesse moyenne : les octets lus sur le temps mis à les lire, sur tout le "
                                      "balayage. X : multiple de 150 Ko/s, la vitesse d'un CD simple.",
                                      "The average speed: the bytes read over the time they took, over the whole "
                                      "scan. X: times 150 Ko/s, a single-speed CD."};
inline constexpr Text ScanLowestHint{"La zone la plus lente du balayage.", "The slowest zone of the scan."};
inline constexpr Text ScanHighestHint{"La zone la plus rapide du balayage.", "The fastest zone of the scan."};
inline constexpr Text ScanPatternHint{
    "Comment la vitesse suit la position : CAV croît vers l'extérieur, CLV reste égale, par zones elle va par "
    "paliers. L'ajustement dit à quel point la courbe suit ce profil.",
    "How the speed follows the position: CAV grows outwards, CLV stays flat, zoned goes in steps. The fit says how "
    "closely the curve follows that pattern."};
inline constexpr Text ScanSpeedHint{"La vitesse de lecture du balayage.", "The reading speed of the scan."};
inline constexpr Text AccessTimeHint{"Temps moyen pour atteindre un endroit pris au hasard sur le support et y lire.",
                                     "The average time to reach a random place on the medium and read there."};
inline constexpr Text AccessLowestHint{"Le plus court des accès au hasard.", "The shortest of the random accesses."};
inline constexpr Text AccessHighestHint{"Le plus long des accès au hasard.", "The longest of the random accesses."};
inline constexpr Text ThirdStrokeHint{"Temps moyen d'un saut d'un tiers du support.",
                                      "The average time of a jump over a third of the medium."};
inline constexpr Text FullStrokeHint{"Temps moyen d'un saut du début à la fin du support.",
                                     "The average time of a jump from the start to the end of the medium."};
// A failure that left no result: the system's message, then what it was about.
inline constexpr Text FailureAndPath{"%1 : %2", "%1: %2"};
// What runs and how far it is.
inline constexpr Text ScanProgress{"Balayage : %1 %", "Scan: %1 %"};
inline constexpr Text AccessProgress{"Temps d'accès : %1 %", "Access time: %1 %"};
// %3: how to get access to the device.
inline constexpr Text DeviceRefused{
    "Le périphérique %1 n'a pas pu être lu (%2) : lecture des fichiers du volume à leur place sur le support ; %3.",
    "The device %1 could not be read (%2): reading the volume's files where they lie on the medium instead; %3."};

// A medium the kernel serves from memory: the sentence (%1 what serves it), then what
// serves it (%1 the file behind a loop device, %2 the file system it lies in).
inline constexpr Text MemoryMediumSentence{
    "Le noyau sert ce support depuis la mémoire (%1) : les vitesses sont celles de la mémoire, pas d'un lecteur.",
    "The kernel serves this medium from memory (%1): the speeds are those of memory, not of a drive."};
inline constexpr Text MemoryLoopCached{"périphérique loop sans E/S directes sur le fichier %1",
                                       "a loop device without direct I/O over the file %1"};
inline constexpr Text MemoryLoopInMemory{"périphérique loop sur le fichier %1, en mémoire sur %2",
                                         "a loop device over the file %1, which lies in memory on %2"};
inline constexpr Text MemoryLoopSparse{
    "périphérique loop sur le fichier %1, fait surtout de trous, lus comme des zéros sans toucher un disque",
    "a loop device over the file %1, mostly holes, which are read as zeros without touching a disk"};
inline constexpr Text MemoryRamDisk{"disque en mémoire", "a RAM disk"};
inline constexpr Text MemoryZram{"disque compressé en mémoire, zram", "a compressed RAM disk, zram"};

// The drive-test window.
inline constexpr Text DriveTestTitle{"Test du lecteur", "Drive test"};
inline constexpr Text QuickChoice{"Rapide", "Quick"};
inline constexpr Text FullChoice{"Complet", "Full"};
inline constexpr Text StartTests{"Démarrer", "Start"};
inline constexpr Text StopTests{"Arrêter", "Stop"};
inline constexpr Text StoppingTests{"Arrêt…", "Stopping…"};
inline constexpr Text SaveCurve{"Enregistrer…", "Save…"};
inline constexpr Text CopyReport{"Co&pier", "Co&py"};
inline constexpr Text VolumeToTest{"Volume à tester", "Volume to test"};
inline constexpr Text TestResults{"Résultats", "Results"};
inline constexpr Text NoDriveYet{"Lecteur : choisissez un volume et démarrez.", "Drive: choose a volume and start."};
inline constexpr Text ChooseVolume{"Choisissez un volume.", "Choose a volume."};
inline constexpr Text TestsDone{"Terminé.", "Done."};
inline constexpr Text NothingToSave{"Rien à enregistrer", "Nothing to save"};
inline constexpr Text NoCurveYet{"Aucune courbe : lancez un test.", "No curve: start a test."};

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

// What was tested, as a kept result says it.
inline constexpr Text KindMediaFolder{"Dossier media", "Media folder"};
inline constexpr Text KindFoundFiles{"Fichiers trouvés", "Files found"};
inline constexpr Text KindFolder{"Dossier", "Folder"};
inline constexpr Text KindDriveScan{"Lecture du lecteur", "Drive scan"};
inline constexpr Text KindAccessTest{"Temps d'accès", "Access test"};
inline constexpr Text KindSurfaceScan{"Analyse de surface", "Surface scan"};
inline constexpr Text KindOther{"Autre", "Other"};

// Why a result was not kept, or the kept results could not be read; %1 is why.
inline constexpr Text NotKept{"Résultat non conservé : %1.", "Result not kept: %1."};
// The same on the main window's result page, where a hint says why.
inline constexpr Text NotKeptShort{"Résultat non conservé", "Result not kept"};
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
inline constexpr CountedText ResultsForgotten{{"%1 résultat oublié.", "%1 result forgotten."},
                                              {"%1 résultats oubliés.", "%1 results forgotten."}};
inline constexpr CountedText ResultsExported{{"%1 résultat exporté dans %2", "%1 result exported to %2"},
                                             {"%1 résultats exportés dans %2", "%1 results exported to %2"}};
inline constexpr CountedText ResultsKept{{"%1 résultat conservé", "%1 result kept"},
                                         {"%1 résultats conservés", "%1 results kept"}};
inline constexpr Text ResultsReading{"Lecture des résultats…", "Reading the results…"};

// The history's columns and lines.
inline constexpr Text HistoryNumber{"N°", "ID"};
inline constexpr Text HistoryDate{"Date (UTC)", "Date (UTC)"};
inline constexpr Text HistoryKind{"Type", "Kind"};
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
inline constexpr Text ScanModeLabel{"Lecture", "Scan"};
inline constexpr Text ScanQuick{"rapide", "quick"};
inline constexpr Text ScanFull{"complète", "full"};

// The history window.
inline constexpr Text HistoryTitle{"Historique", "History"};
inline constexpr Text HistoryDelete{"&Supprimer", "&Delete"};
inline constexpr Text HistoryExport{"&Exporter…", "&Export…"};
inline constexpr Text HistoryExportTitle{"Exporter…", "Export…"};
inline constexpr Text HistoryPlotEmpty{"Sélectionnez des résultats pour voir leurs courbes",
                                       "Select results to see their curves"};
inline constexpr Text HistoryListName{"Résultats conservés", "Kept results"};
inline constexpr Text HistoryPlotName{"Courbes des résultats choisis", "Curves of the selected results"};
inline constexpr CountedText HistoryDeleteAsk{{"Supprimer %1 résultat conservé ?", "Delete %1 kept result?"},
                                              {"Supprimer %1 résultats conservés ?", "Delete %1 kept results?"}};
inline constexpr Text ListSeparator{" ; ", "; "};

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

// ---- What screen readers say of the windows' controls ----

inline constexpr Text AccessibleInfos{"infos", "information"};
inline constexpr Text AccessibleInfosDescription{"Licence et mode d'emploi", "Licence and manual"};
inline constexpr Text AccessibleQuit{"quitter", "quit"};
inline constexpr Text AccessibleQuitDescription{"Fermer Kalderyn", "Close Kalderyn"};
inline constexpr Text AccessibleFrenchFlag{"Français", "French"};
inline constexpr Text AccessibleBritishFlag{"Anglais", "English"};
inline constexpr Text AccessibleNoFlag{"Langue", "Language"};
inline constexpr Text AccessibleFlagDescription{"Changer de langue", "Switch the language"};
inline constexpr Text AccessibleDriveChoice{"Changer d'unité", "Change Drive"};
inline constexpr Text AccessibleDriveChoiceDescription{"sélectionner l'unité à tester", "select the drive to test"};
inline constexpr Text AccessibleLogoDescription{"Ouvrir le site de MORVANTIS : ", "Open the MORVANTIS web site: "};
inline constexpr Text AccessibleProgress{"Progression de la lecture", "Reading progress"};
inline constexpr Text AccessibleHistory{"Tests précédants", "Previous Tests"};
inline constexpr Text AccessibleDriveList{"unité à tester", "Drive to test"};
inline constexpr Text AccessibleLicence{"Licence", "Licence"};
inline constexpr Text AccessibleManual{"Mode d'emploi", "Manual"};
inline constexpr Text AccessibleMoreMenus{"Autres menus", "More menus"};

// ---- The command line ----

// %1: the block characters, %2 and %3 the lowest and highest speeds.
inline constexpr Text CurveRow{"Courbe : %1 %2 à %3 Ko / s", "Curve : %1 %2 to %3 Ko / s"};
// %1: the file, or StandardOutput.
inline constexpr Text NoCurveWritten{"Rien n'a été mesuré : aucune courbe écrite dans %1",
                                     "Nothing was measured: no curve written to %1"};
inline constexpr Text StandardOutput{"la sortie standard", "standard output"};
// %1: the folder.
inline constexpr Text MediaFolderBeside{"Dossier de test à côté du programme : %1",
                                        "Test folder beside the program: %1"};
// %1: the volume searched.
inline constexpr Text NoMediaFolderBeside{"Pas de dossier media à côté du programme : recherche sur %1",
                                          "No media folder beside the program: searching %1"};
// %1: an error's text, %2 the path it is about.
inline constexpr Text ErrorAtPath{"%1 : %2", "%1: %2"};
// A usage error: an option's value is missing (%1 the option as written, with the
// mode already read; %2 the value's name as --help gives it).
inline constexpr Text UsageValueMissing{"%1 : il manque %2", "%1: %2 is missing"};
// Usage errors, said alike by kalderyn and kalderyn-cli. %1 is an option or an argument
// as written.
inline constexpr Text UsageUnexpectedArgument{"argument inattendu '%1'", "unexpected argument '%1'"};
inline constexpr Text UsageUnknownOption{"option inconnue '%1'", "unknown option '%1'"};
inline constexpr Text UsageWantsValue{"l'option '%1' attend une valeur", "option '%1' wants a value"};
inline constexpr Text UsageNoValue{"%1 ne prend pas de valeur", "%1 takes no value"};
inline constexpr Text UsageGivenTwice{"%1 donné deux fois", "%1 given twice"};
// %2: an option given before %1.
inline constexpr Text UsageCannotGoWith{"%1 ne va pas avec %2", "%1 cannot go with %2"};
// %2: the option without which %1 means nothing.
inline constexpr Text UsageOnlyWith{"%1 ne va qu'avec %2", "%1 only goes with %2"};
inline constexpr Text UsageEmptyPath{"%1 attend un chemin non vide", "%1 wants a non-empty path"};
inline constexpr Text UsageEmptyFileName{"%1 attend un nom de fichier non vide", "%1 wants a non-empty file name"};
// %2: the largest number, %3 what was given.
inline constexpr Text UsageWholeNumber{"%1 attend un nombre entier de 0 à %2, pas '%3'",
                                       "%1 wants a whole number from 0 to %2, not '%3'"};
// %2 and %3: the two words it takes, %4 what was given.
inline constexpr Text UsageOneOf{"%1 attend %2 ou %3, pas '%4'", "%1 wants %2 or %3, not '%4'"};
// %2: what was given.
inline constexpr Text UsageResultNumber{"%1 attend des numéros de résultats comme --history les montre, pas '%2'",
                                        "%1 wants result numbers as --history shows them, not '%2'"};
inline constexpr Text UsagePlaceAlone{"--place ne va pas avec une mesure ; il restreint --history et --export",
                                      "--place cannot go with a measurement; it narrows --history and --export"};
inline constexpr Text UsageOneDrive{"--scan et --access testent un seul lecteur : donnez-leur le même CHEMIN",
                                    "--scan and --access test one drive: give them the same PATH"};
inline constexpr Text UsageOneOutput{"--curve - ne va pas avec --json : les deux écrivent sur la sortie standard",
                                     "--curve - cannot go with --json: both write on standard output"};
// kalderyn --help: the window's program.
inline constexpr Text WindowProgramHelp{"Usage : kalderyn [options de Qt]\n"
                                        "    ou : kalderyn --help | --version\n"
                                        "\n"
                                        "Mesure la vitesse réelle de lecture d'un lecteur dans une fenêtre, en\n"
                                        "français ou en anglais (menu Langue). Les fichiers de test sont le dossier\n"
                                        "media à côté du programme, ou quatre fichiers cherchés sur l'unité choisie.\n"
                                        "\n"
                                        "  -h, --help       ce texte\n"
                                        "  -V, --version    la version du programme\n"
                                        "\n"
                                        "Les options standard de Qt (-platform, -display, -style, -reverse...) sont\n"
                                        "acceptées. kalderyn-cli fait la même mesure dans un terminal.\n",
                                        "Usage: kalderyn [Qt options]\n"
                                        "   or: kalderyn --help | --version\n"
                                        "\n"
                                        "Measures how fast a drive really reads, in a window, in French or English\n"
                                        "(menu Langue). The test files are the folder media beside the program, or\n"
                                        "four files found on the chosen drive.\n"
                                        "\n"
                                        "  -h, --help       this text\n"
                                        "  -V, --version    the program's version\n"
                                        "\n"
                                        "Qt's standard options (-platform, -display, -style, -reverse...) are\n"
                                        "accepted. kalderyn-cli runs the same measurement in a terminal.\n"};
// After a usage error of kalderyn, the window's program.
inline constexpr Text UsageSeeHelp{"(kalderyn --help donne les options)", "(kalderyn --help lists the options)"};
// A usage error: %1 was read where --scan wants its mode.
inline constexpr Text UsageNotAScanMode{"'%1' n'est pas un mode de --scan : quick ou full",
                                        "'%1' is not a mode of --scan: quick or full"};
// After the line that says the device could not be read: how to get access (%1 the
// device's group, cdrom for an optical drive on Debian).
inline constexpr Text DeviceAccessJoinGroup{"pour lire le périphérique : sudo adduser $USER %1, puis se reconnecter",
                                            "to read the device: sudo adduser $USER %1, then log in again"};
inline constexpr Text DeviceAccessRootOnly{
    "seul root lit ce périphérique ; une session de bureau donne ses lecteurs à l'utilisateur assis (uaccess d'udev)",
    "only root reads this device; a desktop session gives its drives to the seated user (udev's uaccess)"};
// --list: what this user may read of a drive or volume, at the end of its line.
inline constexpr Text ListReadDevice{"le périphérique", "the device"};
inline constexpr Text ListReadFiles{"ses fichiers seulement", "its files only"};
inline constexpr Text ListReadNothing{"rien (accès refusé)", "nothing (access denied)"};
inline constexpr Text ListNone{"Aucun volume monté sur un périphérique, aucun lecteur optique.",
                               "No volume mounted from a device, no optical drive."};
// --compare, in the difference column: a result of another kind of test than the first
// (a file test beside a drive scan), whose figure means something else; a surface scan of
// another medium than the first's.
inline constexpr Text CompareOtherKind{"autre sorte de test", "another kind of test"};
inline constexpr Text CompareOtherMedium{"autre support", "another medium"};
// After a usage error and the synopsis.
inline constexpr Text MoreInHelp{"Plus : kalderyn-cli --help", "More: kalderyn-cli --help"};
inline constexpr Text StandardOutputNotWritten{"Erreur d'écriture sur la sortie standard",
                                               "Error writing to standard output"};
// After the search for the test files.
inline constexpr Text AllFilesFound{"Fichiers trouvés", "Files found"};
inline constexpr Text SomeFilesMissing{"Certains fichiers n'ont pu être trouvés, les résultats en seront affectés",
                                       "Some files could not be found, the results will be affected"};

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
inline constexpr Text SurfaceRate{"Débit : %1 (%2 lus en %3 s).", "Rate: %1 (%2 read in %3 s)."};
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
inline constexpr Text SurfaceVerdictLabel{"Verdict", "Verdict"};
// A surface scan's verdict in one word, beside its figure in the history.
inline constexpr Text SurfaceVerdictGood{"bon", "good"};
inline constexpr Text SurfaceVerdictWorn{"usé", "worn"};
inline constexpr Text SurfaceVerdictDamaged{"endommagé", "damaged"};
// Two surface scans of one medium compared: what got worse since the earlier one (%1, its
// number), then briefly what got better.
inline constexpr Text SurfaceSince{"Depuis le résultat %1 :", "Since result %1:"};
inline constexpr Text SurfaceNewlyUnreadable{"Devenues illisibles :", "Became unreadable:"};
inline constexpr Text SurfaceNewlySlow{"Devenues lentes :", "Became slow:"};
inline constexpr Text SurfaceFilesHit{"Fichiers touchés :", "Files hit:"};
inline constexpr Text SurfaceFileChange{"illisible %1, lent %2", "unreadable %1, slow %2"};
inline constexpr Text SurfaceNothingWorse{"Rien n'est devenu illisible ni lent.", "Nothing became unreadable or slow."};
inline constexpr Text SurfaceBetter{
    "Mieux : %1 zone(s) de nouveau lisible(s) (%2), %3 zone(s) lue(s) de nouveau sans lenteur (%4), %5 fichier(s) "
    "moins touché(s).",
    "Better: %1 area(s) readable again (%2), %3 area(s) no longer slow (%4), %5 file(s) less hit."};
inline constexpr Text SurfaceProgressReading{"Lecture", "Reading"};
inline constexpr Text SurfaceProgressNarrowing{"Bords des erreurs", "Narrowing errors"};
inline constexpr Text SurfaceProgressRetrying{"Nouvel essai", "Retrying"};
inline constexpr Text SurfaceProgressLine{"%1 : %2 (%3 %), %4 illisible(s), reste %5",
                                          "%1: %2 (%3 %), %4 unreadable, %5 left"};

// The surface scan's window.
inline constexpr Text SurfaceScanItem{"&Analyse de surface…", "&Surface scan…"};
inline constexpr Text SurfaceTitle{"Analyse de surface", "Surface scan"};
inline constexpr Text SurfaceVolumeLabel{"&Volume :", "&Volume:"};
inline constexpr Text SurfaceRetriesLabel{"&Nouveaux essais :", "&Retries:"};
inline constexpr Text SurfaceRetriesHint{"Nouvelles lectures de chaque bloc illisible",
                                         "Reads again of each unreadable block"};
inline constexpr Text SurfaceCopy{"&Copier", "&Copy"};
inline constexpr Text SurfaceSave{"&Enregistrer…", "&Save…"};
inline constexpr Text SurfaceSaveFilters{"Image PNG (*.png);;Image SVG (*.svg);;Carte ddrescue (*.map)",
                                         "PNG image (*.png);;SVG image (*.svg);;ddrescue map (*.map)"};
inline constexpr Text SurfaceMapName{"Carte du support", "Map of the medium"};
// The ddrescue map file a scan goes on from and keeps as it goes.
inline constexpr Text SurfaceMapFileLabel{"Fichier de car&te :", "&Map file:"};
inline constexpr Text SurfaceMapFileNone{"aucun : la carte n'est pas gardée", "none: the map is not kept"};
inline constexpr Text SurfaceMapFileHint{
    "Carte de ddrescue : l'analyse reprend d'elle si elle existe, et l'écrit toutes les quelques secondes",
    "ddrescue map: the scan goes on from it when it exists, and writes it every few seconds"};
inline constexpr Text SurfaceMapBrowse{"&Parcourir…", "&Browse…"};
inline constexpr Text SurfaceMapFilters{"Carte ddrescue (*.map *.log);;Tous les fichiers (*)",
                                        "ddrescue map (*.map *.log);;All files (*)"};
inline constexpr Text SurfaceReadBefore{"déjà lu (carte reprise)", "read before (map resumed)"};
inline constexpr Text SurfaceMapCells{"%1 cases de %2 chacune.", "%1 cells of %2 each."};
inline constexpr Text SurfaceNotReadYet{"pas encore lu", "not read yet"};
inline constexpr Text SurfaceNotRead{"non lu", "not read"};
inline constexpr Text SurfaceLegendCount{"%1 : %2", "%1: %2"};
inline constexpr Text SurfaceSlowestRead{"Lecture la plus lente : %1 ms (%2)", "Slowest read: %1 ms (%2)"};
inline constexpr Text SurfaceVerdictName{"Verdict de l'analyse", "Verdict of the scan"};
inline constexpr Text SurfaceFilesListName{"Liste des fichiers en danger", "List of the files at risk"};
inline constexpr Text SurfaceOpening{"Ouverture du support…", "Opening the medium…"};
inline constexpr Text SurfaceLookingForFiles{"Recherche des fichiers touchés…", "Looking for the files there…"};
inline constexpr Text SurfaceFilesNotLooked{"Les fichiers touchés n'ont pas été recherchés.",
                                            "The files there were not looked for."};

} // namespace texts

} // namespace kalderyn::core
