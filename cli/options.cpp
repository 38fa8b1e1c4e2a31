/*
 * Turns the command line into an Options value, and writes the usage and help texts from the same
 * table of options. parseOptions looks an argument up in the table, checks it against the options
 * already seen, then hands the row's function an OptionReader, which takes the value from after an
 * '=' or from the next arguments and moves the caller's index past what it took. Rules that need
 * the whole line come after the loop; a broken rule ends in a UsageError. languageArgument scans
 * the arguments on its own, apart from that parse.
 */
#include "options.h"

#include "core/languages.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <set>
#include <sstream>

namespace kalderyn::cli {

namespace {

// Reads the number of --tests, from 0 to INT_MAX. 0 is accepted here because a search may run
// without measuring; whether it fits the other options can only be told at the end of
// parseOptions. The whole text must be the number, so 5x and 5.0 are refused, while 007 is read as
// 7.
int parseTestCount(const std::string& text)
{
    int value = 0;
    // Both pointers go into text, which the caller keeps alive. from_chars stops at last and needs
    // no terminating zero.
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes no sign and no blanks, which is what a count wants.
    const auto [end, ec] = std::from_chars(first, last, value);
    // Refuses an empty text, a text that is no number or one too large for int, characters left
    // after the number, and a negative number. The last test has work to do: int is signed, so
    // from_chars reads -5 without an error, and OptionReader::value lets a word with a single dash
    // through.
    if (text.empty() || ec != std::errc() || end != last || value < 0)
        throw UsageError(core::texts::UsageWholeNumber, {"--tests", std::to_string(INT_MAX), text});
    return value;
}

// Takes the reader's next value and refuses an empty one. The two failures are told apart: with no
// value at all, as when --folder ends the line, reader.value() throws by itself; an empty value,
// as in --folder= or a quoted empty argument, gets as far as the test here.
std::string nonEmptyPath(OptionReader& reader)
{
    std::string path = reader.value();
    if (path.empty())
        throw UsageError(core::texts::UsageEmptyPath, {reader.name()});
    return path;
}

// The commands on the kept results measure nothing, and go one at a time; --place
// narrows only --history and --export, --curve goes only with --compare, and --json
// with the commands that print something to read. Written once here, these rules
// also keep the completions from offering what would be refused.
constexpr const char* historyExcludes = "--folder --search --tests --no-save --history --show --compare --export "
                                        "--forget --forget-all --curve --curve-format";
// --history and --export are left out, being the two commands --place may narrow. --place given
// alone meets no other option to exclude, so these lists cannot catch it; checkCommandOptions
// does.
constexpr const char* placeExcludes =
    "--folder --search --tests --no-save --show --compare --forget --forget-all --curve --curve-format";
// The blank that ends a split literal matters. The pieces are joined before splitWords cuts them,
// so without it --forget and --forget-all would fuse into one word that matches no option, and
// both rules would be lost without an error.
constexpr const char* showExcludes = "--folder --search --tests --no-save --history --show --compare --export --forget "
                                     "--forget-all --place --curve --curve-format";
// A command's list names the command itself too. That entry changes nothing: parseOptions catches
// the same row given twice before it looks at the lists, and usageText skips the row it is working
// on.
constexpr const char* compareExcludes =
    "--folder --search --tests --no-save --history --show --compare --export --forget --forget-all --place";
// Bars --json because the format comes from the name of the exported file, as the row's help says,
// and a second way to choose it could contradict the first.
constexpr const char* exportExcludes = "--folder --search --tests --no-save --history --show --compare --export "
                                       "--forget --forget-all --json --curve --curve-format";
// Shared by --forget and --forget-all, so that each bars the other. Barring --place matters most
// here: --place X --forget-all is refused, where ignoring the place would empty the whole store.
constexpr const char* forgetExcludes = "--folder --search --tests --no-save --history --show --compare --export "
                                       "--forget --forget-all --place --json --curve --curve-format";
// The drive's tests replace the measurement, and are no command on the kept results.
constexpr const char* driveTestExcludes =
    "--folder --search --tests --history --place --show --compare --export --forget --forget-all";

// The surface scan replaces the measurement and the drive's other tests.
constexpr const char* surfaceExcludes = "--folder --search --tests --history --place --show --compare --export "
                                        "--forget --forget-all --scan --access --list";

// --place narrows a command on the kept results: alone it would narrow a measurement,
// which it cannot. (The other rules between options are the rows' excludes.)
void checkCommandOptions(const Options& options, const std::vector<std::string>& given)
{
    // given holds the rows' long names in the order typed. The test has to wait for the whole
    // line, since --place X --history is as good as --history --place X. As long as the command is
    // still Measure, none of the rows that act on kept results has run.
    if (options.command == Options::Command::Measure && std::find(given.begin(), given.end(), "--place") != given.end())
        throw UsageError(core::texts::UsagePlaceAlone, {});
}

// The rows' excludes keep the commands one at a time.
void setCommand(Options& options, Options::Command command)
{
    // A plain overwrite is enough: parseOptions compares the excludes before it runs a row's
    // function, so a second command does not get this far.
    options.command = command;
}

// Reads one result number, from 1 to the largest std::int64_t. The whole text must be the number:
// 12a, 1.5 and 0 are refused. The option's name is needed for the message, as the same function
// serves --show, --compare and --forget.
std::int64_t parseId(const std::string& option, const std::string& text)
{
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // A number past 9223372036854775807 gives an out-of-range error and leaves value at 0, as does
    // a text that is no number; the test below refuses both.
    const auto [end, ec] = std::from_chars(first, last, value);
    if (text.empty() || ec != std::errc() || end != last || value <= 0)
        throw UsageError(core::texts::UsageResultNumber, {option, text});
    return value;
}

// One number at least, then every following word that is not an option.
void readIds(Options& options, OptionReader& reader)
{
    // The first number goes through value() and not nextPlainWord, because value() also takes a
    // number written after '=' and throws when none is there. For --compare=3 4 7 it gives 3, and
    // the loop below adds 4 and 7.
    options.ids.push_back(parseId(reader.name(), reader.value()));
    // A word that begins with '-' ends the loop and stays for parseOptions. Any other word has to
    // be a number: in --forget 3 old, parseId refuses old. The numbers keep the order typed, and
    // one given twice is stored twice.
    for (std::string word; reader.nextPlainWord(word);)
        options.ids.push_back(parseId(reader.name(), word));
}

// The options of kalderyn-cli, in --help's order.
//
// Adding an option is one row here plus its handling (the function in the row's last
// field, and a field in Options): --help in both languages, the usage line, the
// completions and the manual page's check follow from the row. Its description is
// written in lines of at most 61 columns; --help indents them. The manual page
// (resources/man/kalderyn-cli.1.in) describes it by hand: the tests check it there.
//
// Every option is given at most once: a second one is a usage error, whatever the
// option, so a script never depends on which of two values is kept.
// --scan and --access test one drive: the second names the same PATH as the first.
void setDrivePath(Options& options, const std::string& name, const std::string& path)
{
    // Has to come first: further down, and in parseOptions, an empty drivePath means that no path
    // was given, so an empty one must not be stored.
    if (path.empty())
        throw UsageError(core::texts::UsageEmptyPath, {name});
    // The paths are compared as text, without a look at the file system: --scan /mnt --access /mnt
    // passes, while /mnt and /mnt/ count as two drives. Either option may come first; the first
    // one sets the path and the second has to agree with it.
    if (!options.drivePath.empty() && options.drivePath != path)
        throw UsageError(core::texts::UsageOneDrive, {});
    options.drivePath = path;
}

// The fields are filled by position, so two neighbours of the same type, such as the two word
// lists before the section, can be swapped without an error. The order of the rows is the order of
// --help, and it decides which row opens a bracketed group in usageText. The functions in the last
// field run in the order typed on the command line, not in this one, so none may count on another
// option having been read already; such rules belong at the end of parseOptions.
const OptionRow optionRows[] = {
    {"--folder",
     nullptr,
     ValueKind::Folder,
     {"REP", "DIR"},
     "",
     "--search",
     HelpSection::TestFiles,
     false,
     {"mesurer les fichiers d'un dossier", "measure the files of a folder"},
     {"chaque entrée directement dans REP (REP ne doit\n"
      "contenir que des fichiers : un sous-dossier ne peut être lu\n"
      "comme un fichier et termine la mesure par « Accès au fichier\n"
      "refusé » et le code de sortie 1)",
      "every entry directly in DIR (DIR should hold plain files only:\n"
      "a sub-folder cannot be read as a file and ends the run with\n"
      "\"File access denied\" and exit status 1)"},
     [](Options& options, OptionReader& reader) {
         // source and path are shared with --search. The two rows exclude each other, so neither
         // overwrites what the other has set.
         options.source = Options::Source::Folder;
         options.path = nonEmptyPath(reader);
     }},
    {"--search",
     nullptr,
     ValueKind::Folder,
     {"CHEMIN", "PATH"},
     "",
     "--folder",
     HelpSection::TestFiles,
     false,
     {"chercher un fichier par classe de taille", "find one file per size class"},
     {"parcourt CHEMIN (un point de montage ou un dossier) pour un\n"
      "fichier par classe de taille (200 Ko-500 Ko, 500 Ko-1 Mo,\n"
      "1 Mo-5 Mo, 5 Mo-20 Mo ; les fichiers cachés et système et\n"
      "les liens ne sont jamais pris, et le parcours ne quitte pas\n"
      "le volume), affiche les fichiers pris, puis les mesure",
      "walk PATH (a mount point or any folder) for one file per size\n"
      "class (200 Ko-500 Ko, 500 Ko-1 Mo, 1 Mo-5 Mo, 5 Mo-20 Mo;\n"
      "hidden and system files and links are never taken, and the\n"
      "walk never leaves the volume), print the picks,\n"
      "then measure the files found"},
     [](Options& options, OptionReader& reader) {
         // parseOptions looks at this value when it judges --tests 0, which it accepts for a
         // search and refuses for a folder.
         options.source = Options::Source::Search;
         options.path = nonEmptyPath(reader);
     }},
    {"--tests",
     nullptr,
     ValueKind::Number,
     {"N", "N"},
     "0 1 2 3 5 10",
     "",
     HelpSection::Options,
     false,
     {"nombre de tests à la suite", "number of tests in a row"},
     {"N tests à la suite (1 par défaut), numérotés ; à partir du\n"
      "deuxième, les facteurs précédents et leur moyenne sont\n"
      "affichés. --tests 0 avec --search ne fait que chercher ;\n"
      "sans --search c'est une erreur d'arguments",
      "N tests in a row (default 1), numbered; from the second on\n"
      "the earlier factors and their average are shown.\n"
      "--tests 0 with --search only searches; without --search\n"
      "it is a usage error"},
     [](Options& options, OptionReader& reader) { options.tests = parseTestCount(reader.value()); }},
    {"--lang",
     nullptr,
     ValueKind::Word,
     {"fr|en", "fr|en"},
     "fr en",
     "",
     HelpSection::Options,
     false,
     {"langue des textes", "language of the texts"},
     {"tous les textes et messages en français ou en anglais (par\n"
      "défaut : la langue choisie dans le programme à fenêtres,\n"
      "enregistrée dans ~/.config/kalderyn/qvo.ini ou\n"
      "$XDG_CONFIG_HOME/kalderyn/qvo.ini, sinon celle de la locale\n"
      "d'après LC_ALL, LC_MESSAGES ou LANG : le français pour fr,\n"
      "C, POSIX ou aucune, l'anglais pour toute autre)",
      "every text and message in French or English (default: the\n"
      "language chosen in the window program, saved in\n"
      "~/.config/kalderyn/qvo.ini or\n"
      "$XDG_CONFIG_HOME/kalderyn/qvo.ini, else the locale's from\n"
      "LC_ALL, LC_MESSAGES or LANG: French for fr, C, POSIX or none\n"
      "set, English for any other)"},
     [](Options& options, OptionReader& reader) {
         // Lower-cased first, so FR and En are accepted too, and the message for a wrong value
         // shows the lower-cased text. languageArgument works out the language separately from the
         // same words, so a language added here has to be added there as well.
         const std::string lang = core::asciiLower(reader.value());
         if (lang == "fr")
             options.language = 1;
         else if (lang == "en")
             options.language = 2;
         else
             throw UsageError(core::texts::UsageOneOf, {"--lang", "fr", "en", lang});
         // Tells a language typed on the command line from the one Options starts with. A wrong
         // value has thrown before this point.
         options.languageGiven = true;
     }},
    {"--json",
     nullptr,
     ValueKind::None,
     {"", ""},
     "",
     "",
     HelpSection::Options,
     false,
     {"un document JSON au lieu du texte", "a JSON document instead of the text"},
     {"un document JSON sur la sortie standard au lieu du texte",
      "one JSON document on standard output instead of the text"},
     [](Options& options, OptionReader&) { options.json = true; }},
    {"--curve",
     nullptr,
     ValueKind::File,
     {"FICHIER", "FILE"},
     "",
     "",
     HelpSection::Options,
     false,
     {"écrire les courbes de lecture (SVG ou CSV)", "write the read curves (SVG or CSV)"},
     {"écrit aussi les courbes de lecture des tests mesurés dans\n"
      "FICHIER : un graphique SVG, ou du CSV si FICHIER finit par\n"
      ".csv (voir Courbe de lecture plus bas) ; - : sur la sortie\n"
      "standard, le texte allant alors sur la sortie d'erreur.\n"
      "FICHIER est remplacé en entier une fois écrit, garde son\n"
      "propriétaire et son mode, n'est écrit à travers un lien que\n"
      "vers un fichier du propriétaire du lien (jamais un lien de\n"
      "/proc comme /dev/stdout), et n'est pas écrit quand rien n'a\n"
      "été mesuré. Avec --surface : la vitesse sur tout le support,\n"
      "écrite comme celle de --scan",
      "also write the read curves of the tests measured to FILE: an\n"
      "SVG plot, or CSV when FILE ends in .csv (see Read curve\n"
      "below); -: to standard output, the text then going to\n"
      "standard error. FILE is replaced whole once written, keeps\n"
      "its owner and mode, is written through a link only to a\n"
      "file of the link's owner (never a link of /proc such as\n"
      "/dev/stdout), and is not written when nothing was measured.\n"
      "With --surface: the speed across the medium, written as\n"
      "--scan's is"},
     [](Options& options, OptionReader& reader) {
         // A lone - gets through, because OptionReader::value refuses a following word only when
         // it begins with two dashes. Whether it clashes with --json is checked once the whole
         // line is read, as --json may still follow.
         options.curvePath = reader.value();
         // The later checks in parseOptions take an empty curvePath to mean that --curve was not
         // given, so --curve= has to be refused here.
         if (options.curvePath.empty())
             throw UsageError(core::texts::UsageEmptyFileName, {"--curve"});
     }},
    {"--curve-format",
     nullptr,
     ValueKind::Word,
     {"svg|csv", "svg|csv"},
     "svg csv",
     "",
     HelpSection::Options,
     false,
     {"format des courbes de --curve", "format of --curve's curves"},
     {"le format de --curve, quel que soit le nom du fichier", "the format of --curve, whatever the file's name"},
     [](Options& options, OptionReader& reader) {
         // Whether --curve is there as well is not asked yet, since it may still follow;
         // parseOptions asks at the end. Capitals are accepted, as for --lang.
         const std::string format = core::asciiLower(reader.value());
         // Either value moves curveFormat away from FromName, the state in which curveIsCsv goes
         // by the ending of the file's name.
         if (format == "svg")
             options.curveFormat = Options::CurveFormat::Svg;
         else if (format == "csv")
             options.curveFormat = Options::CurveFormat::Csv;
         else
             throw UsageError(core::texts::UsageOneOf, {"--curve-format", "svg", "csv", format});
     }},
    {"--no-save",
     nullptr,
     ValueKind::None,
     {"", ""},
     "",
     "",
     HelpSection::Options,
     false,
     {"ne pas conserver les résultats", "do not keep the results"},
     {"ne conserve pas les tests finis dans le fichier des résultats\n"
      "(voir Résultats conservés plus bas)",
      "do not keep the finished tests in the results file (see\n"
      "Kept results below)"},
     [](Options& options, OptionReader&) { options.save = false; }},
    {"--history",
     nullptr,
     ValueKind::None,
     {"", ""},
     "",
     historyExcludes,
     HelpSection::Options,
     false,
     {"les résultats conservés", "the kept results"},
     {"les résultats conservés, du plus récent au plus ancien :\n"
      "numéro, date, lecteur ou volume, sorte, Ko / s, X et le\n"
      "verdict d'une analyse de surface (avec --json, un document)",
      "the kept results, newest first: number, date, drive or\n"
      "volume, kind, Ko / s, X and a surface scan's verdict (with\n"
      "--json, a document)"},
     [](Options& options, OptionReader&) { setCommand(options, Options::Command::History); }},
    {"--place",
     nullptr,
     ValueKind::Word,
     {"LIEU", "PLACE"},
     "",
     placeExcludes,
     HelpSection::Options,
     false,
     {"restreindre à un volume ou un lecteur", "narrow to one volume or drive"},
     {"--history et --export seulement pour LIEU : un point de\n"
      "montage, un nom de volume, un UUID ou un nom de lecteur",
      "--history and --export only for PLACE: a mount point, a\n"
      "volume label, a UUID or a drive name"},
     [](Options& options, OptionReader& reader) { options.place = nonEmptyPath(reader); }},
    {"--show",
     nullptr,
     ValueKind::Number,
     {"NUM", "ID"},
     "",
     showExcludes,
     HelpSection::Options,
     false,
     {"un résultat conservé en entier", "one kept result in full"},
     {"le résultat conservé NUM en entier : fichiers, réserves,\n"
      "courbe (avec --json, un document)",
      "the kept result ID in full: files, caveats, curve (with\n"
      "--json, a document)"},
     [](Options& options, OptionReader& reader) {
         // Takes one number and leaves the rest: in --show 3 4 the 4 stays on the line, and
         // parseOptions refuses it as an unexpected argument.
         setCommand(options, Options::Command::Show);
         options.ids.push_back(parseId(reader.name(), reader.value()));
     }},
    {"--compare",
     nullptr,
     ValueKind::Number,
     {"NUM...", "ID..."},
     "",
     compareExcludes,
     HelpSection::Options,
     false,
     {"comparer des résultats conservés", "compare kept results"},
     {"les chiffres des résultats NUM... côte à côte ; avec --curve,\n"
      "leurs courbes sur un graphique. Deux analyses de surface d'un\n"
      "même support : les zones et fichiers devenus illisibles ou\n"
      "lents depuis la plus ancienne, et en bref ce qui va mieux ;\n"
      "avec --json, tout cela dans le document (\"comparison\")",
      "the figures of the results ID... side by side; with --curve,\n"
      "their curves on one plot. Two surface scans of one medium:\n"
      "the areas and files that became unreadable or slow since the\n"
      "earlier, and briefly what got better; with --json, all of\n"
      "it in the document (\"comparison\")"},
     [](Options& options, OptionReader& reader) {
         // readIds asks for one number at least, so --compare 3 gets through the parse with a
         // single result.
         setCommand(options, Options::Command::Compare);
         readIds(options, reader);
     }},
    {"--export",
     nullptr,
     ValueKind::File,
     {"FICHIER", "FILE"},
     "",
     exportExcludes,
     HelpSection::Options,
     false,
     {"exporter les résultats (CSV ou JSON)", "export the results (CSV or JSON)"},
     {"écrit les résultats conservés dans FICHIER : du JSON si\n"
      "FICHIER finit par .json, sinon du CSV ; - : du CSV sur la\n"
      "sortie standard. FICHIER est écrit comme celui de --curve",
      "write the kept results to FILE: JSON when FILE ends in\n"
      ".json, else CSV; -: CSV to standard output. FILE is\n"
      "written as --curve's is"},
     [](Options& options, OptionReader& reader) {
         // Stores the name without looking at its ending. As for --curve, a lone - counts as a
         // name.
         setCommand(options, Options::Command::Export);
         options.exportPath = nonEmptyPath(reader);
     }},
    {"--forget",
     nullptr,
     ValueKind::Number,
     {"NUM...", "ID..."},
     "",
     forgetExcludes,
     HelpSection::Options,
     false,
     {"oublier des résultats conservés", "forget kept results"},
     {"efface les résultats NUM... du fichier des résultats", "delete the results ID... from the results file"},
     [](Options& options, OptionReader& reader) {
         // ids is shared with --show and --compare. Their rows and this one exclude one another,
         // so the list holds the numbers of one command.
         setCommand(options, Options::Command::Forget);
         readIds(options, reader);
     }},
    {"--forget-all",
     nullptr,
     ValueKind::None,
     {"", ""},
     "",
     forgetExcludes,
     HelpSection::Options,
     false,
     {"oublier tous les résultats", "forget every result"},
     {"efface tous les résultats conservés", "delete every kept result"},
     [](Options& options, OptionReader&) { setCommand(options, Options::Command::ForgetAll); }},
    {"--scan",
     nullptr,
     ValueKind::File,
     {"[quick|full] CHEMIN", "[quick|full] PATH"},
     "quick full",
     driveTestExcludes,
     HelpSection::Options,
     false,
     {"balayer le support : vitesse du début à la fin", "scan the medium: speed from start to end"},
     {"au lieu de la mesure, lit le support sous CHEMIN (un volume\n"
      "monté ou un périphérique) du premier au dernier bloc : quick\n"
      "(par défaut) lit des zones réparties, full le lit en entier.\n"
      "Donne la vitesse au début, à la fin, moyenne, minimale et\n"
      "maximale, le démarrage et le profil (CAV, CLV, par zones).\n"
      "Un périphérique illisible pour l'utilisateur : les fichiers\n"
      "du volume sont lus à leur place sur le support. Une erreur\n"
      "de lecture arrête les tests : ce qui a été lu avant est donné,\n"
      "marqué interrompu (code de sortie 5). Un support que le noyau\n"
      "sert depuis la mémoire (loop, disque en mémoire, zram) : une\n"
      "ligne dit que les vitesses sont celles de la mémoire",
      "instead of the measurement, read the medium under PATH (a\n"
      "mounted volume or a device node) from its first block to its\n"
      "last: quick (the default) reads zones spread over it, full\n"
      "reads all of it. Gives the start, end, average, lowest and\n"
      "highest speed, the spin-up and the pattern (CAV, CLV, zoned).\n"
      "A device the user may not read: the volume's files are read\n"
      "where they lie on the medium. A read error ends the tests:\n"
      "what was read before it is given, marked cut (exit status 5).\n"
      "A medium the kernel serves from memory (loop, RAM disk, zram):\n"
      "one line says its speeds are the memory's"},
     [](Options& options, OptionReader& reader) {
         // The words that may stand before the path. They are matched exactly, so Full is taken
         // for a path, and a folder really called full has to be written ./full or come after a
         // mode: in --scan full full the first word is the mode and the second the path.
         static constexpr const char* modes[] = {"quick", "full"};
         // An empty mode means that the next word, if there is one, was not a mode and is still
         // there to be read as the path.
         const std::string mode = reader.optionalWord(modes);
         // "--scan bogus /tmp": the first of two plain words is a mode that is not one.
         if (mode.empty() && !reader.peek().empty() && !reader.peekSecond().empty())
             throw UsageError(core::texts::UsageNotAScanMode, {reader.peek()});
         // Both quick and a mode left out give false, which makes quick the default.
         options.scanFull = mode == "full";
         options.scan = true;
         // "--scan quick --access PATH": the PATH of --access serves both (checked once
         // the whole line is read).
         if (reader.hasValue())
             setDrivePath(options, reader.name(), reader.value());
     }},
    {"--access",
     nullptr,
     ValueKind::File,
     {"CHEMIN", "PATH"},
     "",
     driveTestExcludes,
     HelpSection::Options,
     false,
     {"temps d'accès du lecteur", "the drive's access time"},
     {"au lieu de la mesure, lit un bloc à des places au hasard du\n"
      "support sous CHEMIN, chacune après une lecture ailleurs :\n"
      "temps d'accès moyen, minimal et maximal, et les moyennes à\n"
      "un tiers et sur toute la course. Avec --scan, le même CHEMIN,\n"
      "que --scan peut alors omettre",
      "instead of the measurement, read one block at random places of\n"
      "the medium under PATH, each after a read elsewhere: the\n"
      "average, lowest and highest access time, and the averages over\n"
      "a third and over the full stroke. With --scan, the same PATH,\n"
      "which --scan may then leave out"},
     [](Options& options, OptionReader& reader) {
         // The path is compulsory here, unlike for --scan: reader.value() throws without one. The
         // order is free, so in --access /mnt --scan the scan uses the path given before it.
         options.access = true;
         setDrivePath(options, reader.name(), reader.value());
     }},
    {"--list",
     nullptr,
     ValueKind::None,
     {"", ""},
     "",
     "--folder --search --tests --no-save --curve --curve-format --history --place --show --compare --export "
     "--forget --forget-all --scan --access",
     HelpSection::Options,
     false,
     {"les lecteurs et volumes à tester", "the drives and volumes to test"},
     {"au lieu de la mesure, les lecteurs et volumes que --scan et\n"
      "--access peuvent tester, un par ligne : périphérique, nom,\n"
      "support, point de montage, et ce que l'utilisateur peut en\n"
      "lire (le périphérique, ses fichiers seulement, ou rien)",
      "instead of the measurement, the drives and volumes --scan and\n"
      "--access can test, one a line: device, name, medium, mount\n"
      "point, and what this user may read of it (the device, its\n"
      "files only, or nothing)"},
     [](Options& options, OptionReader&) { options.list = true; }},
    {"--surface",
     nullptr,
     ValueKind::File,
     {"CHEMIN", "PATH"},
     "",
     surfaceExcludes,
     HelpSection::Options,
     false,
     {"analyse de surface : chaque bloc lisible ?", "surface scan: can every block be read?"},
     {"au lieu de la mesure, lit chaque bloc du support sous CHEMIN\n"
      "une fois, dans l'ordre, revient sur les erreurs jusqu'au bloc\n"
      "et les essaie de nouveau. Donne le verdict (bon, usé,\n"
      "endommagé), les temps de lecture, les zones illisibles et\n"
      "lentes et les fichiers qui s'y trouvent. Code de sortie 6\n"
      "quand des blocs restent illisibles, 5 quand elle est\n"
      "interrompue (Ctrl-C) : ce qui a été lu est donné. Une analyse\n"
      "finie est conservée (sauf avec --no-save) avec son verdict,\n"
      "sa carte, ses zones et les fichiers en danger",
      "instead of the measurement, read every block of the medium\n"
      "under PATH once, in order, go back to narrow each error down\n"
      "to the block and try it again. Gives the verdict (good, worn,\n"
      "damaged), the read times, the unreadable and slow areas and\n"
      "the files on them. Exit status 6 when blocks stay unreadable,\n"
      "5 when it is cut short (Ctrl-C): what was read is given. A\n"
      "finished scan is kept (unless --no-save) with its verdict,\n"
      "map, areas and files at risk"},
     [](Options& options, OptionReader& reader) {
         // The path goes to surfacePath, apart from the drivePath that --scan and --access share;
         // the row's excludes keep those two off the same line. --json, --curve and --no-save are
         // not in that list and may go along.
         options.surface = true;
         options.surfacePath = nonEmptyPath(reader);
     }},
    {"--retries",
     nullptr,
     ValueKind::Number,
     {"N", "N"},
     "1",
     surfaceExcludes,
     HelpSection::Options,
     false,
     {"nouveaux essais de chaque bloc illisible", "tries again of each unreadable block"},
     {"avec --surface : lit N fois de plus chaque bloc illisible\n"
      "(1 par défaut, de 0 à 100)",
      "with --surface: read each unreadable block N more times\n"
      "(1 by default, 0 to 100)"},
     [](Options& options, OptionReader& reader) {
         // Kept in a variable because from_chars and the test after it point into its characters,
         // which have to live until both are done.
         const std::string text = reader.value();
         // Starts outside the accepted range, so a parse that stores nothing cannot pass for a
         // count of 0.
         int value = -1;
         // 0 and 100 are both accepted; 101, -1 and 3x are refused. The limit also stands as text
         // in the message below and in both languages of the help above, and all of them have to
         // change together.
         const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
         if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 100)
             throw UsageError(core::texts::UsageWholeNumber, {"--retries", "100", text});
         options.retries = value;
         options.surfaceOnly = true;
     }},
    {"--map",
     nullptr,
     ValueKind::File,
     {"FICHIER", "FILE"},
     "",
     surfaceExcludes,
     HelpSection::Options,
     false,
     {"carte de ddrescue de l'analyse", "the scan's ddrescue map"},
     {"avec --surface : tient la carte de l'analyse dans FICHIER, au\n"
      "format de GNU ddrescue, écrite en entier toutes les quelques\n"
      "secondes et à la fin. Un FICHIER qui existe est repris : seul\n"
      "ce qui reste est lu ; qui n'est pas une carte du support est\n"
      "refusé et laissé tel quel",
      "with --surface: keep the scan's map in FILE, in GNU ddrescue's\n"
      "format, written whole every few seconds and at the end. A FILE\n"
      "that exists is resumed from: only what is left is read; one\n"
      "that is not a map of the medium is refused and left alone"},
     [](Options& options, OptionReader& reader) {
         // Takes the name and no more: whether the file exists, or holds a map, is not looked at
         // during the parse.
         options.mapPath = nonEmptyPath(reader);
         options.surfaceOnly = true;
     }},
    {"--help",
     "-h",
     ValueKind::None,
     {"", ""},
     "",
     "",
     HelpSection::Options,
     true,
     {"ce texte d'aide", "this help text"},
     {"ce texte", "this text"},
     [](Options& options, OptionReader&) { options.help = true; }},
    {"--version",
     "-V",
     ValueKind::None,
     {"", ""},
     "",
     "",
     HelpSection::Options,
     true,
     {"la version du programme", "the program's version"},
     {"la version du programme", "the program's version"},
     [](Options& options, OptionReader&) { options.version = true; }},
};

// Cuts a list at its blanks. Several blanks in a row, or blanks at either end, give no empty
// words; an empty or null list gives no words at all.
std::vector<std::string> splitWords(const char* text)
{
    std::vector<std::string> words;
    // The null test is needed because building a std::string from a null pointer is undefined.
    std::istringstream in(text ? text : "");
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Compares whole words, where a search in the text would find --curve inside --curve-format and
// --forget inside --forget-all. The list is cut again at each call, which costs little for a table
// this short.
bool listed(const char* list, const std::string& name)
{
    const std::vector<std::string> words = splitWords(list);
    return std::find(words.begin(), words.end(), name) != words.end();
}

// Finds a row by its long or short name, typed exactly, and returns null when there is none. The
// pointer goes into the table itself, and parseOptions compares such addresses to see whether an
// option came twice, so a row must not be copied along the way.
const OptionRow* findRow(const std::string& name)
{
    // The loop goes by reference, or the address returned would be that of a copy that is gone
    // after the return. shortName is null for a row without a short form, and so is tested before
    // it is compared.
    for (const OptionRow& row : optionRows)
        if (name == row.name || (row.shortName && name == row.shortName))
            return &row;
    return nullptr;
}

} // namespace

// Gives callers outside the unnamed namespace a view of the table. Nothing is copied: the span
// refers to the static array, which lives as long as the program.
std::span<const OptionRow> optionTable()
{
    return optionRows;
}

// Serves one option of the command line. next is the index parseOptions loops with, taken by
// reference: the words the reader takes have to move it, or the loop would meet them again as
// arguments of their own. args has to outlive the reader as well.
OptionReader::OptionReader(const std::vector<std::string>& args, std::size_t& next, std::string name,
                           core::Text valueName, bool hasInlineValue, std::string inlineValue)
    : m_args(args), m_next(next), m_name(std::move(name)), m_valueName(valueName), m_hasInlineValue(hasInlineValue),
      m_inlineValue(std::move(inlineValue))
{
}

// Takes a value and uses it up: first the one after '=', once, then the next argument. So for
// --scan=full /mnt the first call gives full and the second /mnt. When nothing is left it throws
// with both languages already written out, because the name of the value differs between them:
// PATH in one, CHEMIN in the other.
std::string OptionReader::value()
{
    if (m_hasInlineValue) {
        // Cleared as the value is moved out, so that the next call goes on to the arguments and
        // does not return the emptied string.
        m_hasInlineValue = false;
        return std::move(m_inlineValue);
    }
    // An empty value counts as a value here; callers that cannot use one test for it themselves,
    // as nonEmptyPath does.
    if (!hasValue())
        throw UsageError(core::say(core::texts::UsageValueMissing, core::English, {m_name, m_valueName.english}),
                         core::say(core::texts::UsageValueMissing, core::French, {m_name, m_valueName.french}));
    // hasValue() has just shown that m_next lies within the list. Moving past the word is what
    // keeps parseOptions from reading it as an option.
    return m_args[m_next++];
}

// Tells whether value() would succeed. A following word with two dashes belongs to the next
// option, so --scan quick --access /mnt leaves --scan without a path of its own. A single dash is
// let through for the sake of -, which also means that --curve -h takes -h as the file's name. A
// value that does begin with two dashes can be given after '='.
bool OptionReader::hasValue() const
{
    return m_hasInlineValue || (m_next < m_args.size() && !m_args[m_next].starts_with("--"));
}

// Takes the next word if it is one of words. If not, it returns an empty text and leaves the
// reader as it was, so the caller can still get that word through value(). One side of the
// comparison is a std::string, so the characters are compared and not the pointers; capitals make
// a difference.
std::string OptionReader::optionalWord(std::span<const char* const> words)
{
    if (m_hasInlineValue) {
        // --scan=full PATH, and --scan=PATH alike.
        if (std::find(words.begin(), words.end(), m_inlineValue) == words.end())
            return {};
        // Goes through value() so that the inline value is marked as taken; the path is then
        // looked for among the arguments.
        return value();
    }
    // The bound comes first: when the option is the last argument, m_next equals the size and
    // there is no word to look at.
    if (m_next < m_args.size() && std::find(words.begin(), words.end(), m_args[m_next]) != words.end())
        return m_args[m_next++];
    return {};
}

// Shows the next word without taking it. An empty answer means that there is none, that it begins
// with '-', or that the inline value is empty. This is stricter than hasValue(), which lets a
// single dash pass, so an empty answer does not prove that value() would throw.
std::string OptionReader::peek() const
{
    if (m_hasInlineValue)
        return m_inlineValue;
    return m_next < m_args.size() && !m_args[m_next].starts_with("-") ? m_args[m_next] : std::string();
}

// Looks at the word after the one peek() shows. An inline value not yet taken is the first word,
// which puts the second at m_next: for --scan=bogus /mnt, peek() gives bogus and this gives /mnt.
// For --scan bogus /mnt the same two words stand at m_next and m_next + 1.
std::string OptionReader::peekSecond() const
{
    const std::size_t second = m_hasInlineValue ? m_next : m_next + 1;
    return second < m_args.size() && !m_args[second].starts_with("-") ? m_args[second] : std::string();
}

// Takes the next word for an option that accepts several, and moves the index only when it does.
// It does not look at an inline value, so value() has to be called first, as readIds does. Any
// leading dash ends the list: in --compare 3 -4, the -4 goes back to parseOptions, which reports
// it as an unknown option.
bool OptionReader::nextPlainWord(std::string& word)
{
    if (m_next < m_args.size() && !m_args[m_next].starts_with("-")) {
        word = m_args[m_next++];
        return true;
    }
    return false;
}

// Reads the arguments from left to right and throws at the first rule broken, so of several
// mistakes one is told. args must not hold the program's own name, as the first element is already
// read as an option. The result is built in a local, so a caller does not see half-filled Options
// after an error.
Options parseOptions(const std::vector<std::string>& args)
{
    Options options;
    // The rows met so far, in the order typed. A new option is compared with all of them, which
    // makes a rule between two options hold whichever comes first.
    std::vector<const OptionRow*> seen;
    bool optionsEnded = false;

    // There is no increment here: the line below moves i past the option's name, and the reader
    // moves it past the values it takes. At the start of each turn i thus stands on the first
    // argument not yet used.
    for (std::size_t i = 0; i < args.size();) {
        std::string name = args[i++];
        // Only the first -- is skipped. The command line takes no arguments other than options and
        // their values, so whatever follows is refused below, a second -- included.
        if (!optionsEnded && name == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone - begins with a dash but is no option: it can only be a value, and a value has
        // already been taken by the reader of its option.
        if (optionsEnded || !name.starts_with("-") || name == "-")
            throw UsageError(core::texts::UsageUnexpectedArgument, {name});
        std::string value;
        // Keeps --folder= apart from --folder: value is empty in both cases, but the first has
        // been given an empty value and the second has to look for one in the next argument.
        bool hasValue = false;
        // Only long options can hold their value after '='. A short one is left whole, so -h=x is
        // looked up as it stands and is unknown.
        if (name.starts_with("--")) {
            // Cut at the first '=', so the value may hold others: --folder=/a=b gives --folder and
            // /a=b.
            if (const auto eq = name.find('='); eq != std::string::npos) {
                // The value is copied out before the name is shortened, which cuts it off.
                value = name.substr(eq + 1);
                name.resize(eq);
                hasValue = true;
            }
        }
        // The name must be typed in full: a shortened form such as --fold finds no row.
        const OptionRow* row = findRow(name);
        if (!row)
            throw UsageError(core::texts::UsageUnknownOption, {name});
        // The functions of the rows without a value do not look at their reader, so without this
        // test --json=1 would be accepted and its 1 silently dropped.
        if (hasValue && row->kind == ValueKind::None)
            throw UsageError(core::texts::UsageNoValue, {name});
        // Runs before the row's function, so a conflict is reported before a value is read and
        // before a field set by an earlier option can be overwritten.
        for (const OptionRow* earlier : seen) {
            // Comparing addresses is enough, since findRow returns the same row for the same
            // option.
            if (earlier == row)
                throw UsageError(core::texts::UsageGivenTwice, {row->name});
            // Asked in both directions because a rule may be written on one row only: the list of
            // --list names --scan, while that of --scan does not name --list. For --list --scan
            // /mnt the first test finds nothing and the second refuses the pair.
            if (listed(row->excludes, earlier->name) || listed(earlier->excludes, row->name))
                throw UsageError(core::texts::UsageCannotGoWith, {row->name, earlier->name});
        }
        seen.push_back(row);
        // name and value belong to this turn of the loop, so value can be moved away; i is handed
        // over by reference and comes back moved past the words taken.
        OptionReader reader(args, i, name, row->valueName, hasValue, std::move(value));
        row->apply(options, reader);
        // Returning here leaves the rest of the line unread and skips the checks below, so --place
        // X --help is accepted although --place X alone is not. A mistake that stands before
        // --help has already thrown.
        if (row->endsReading)
            return options;
    }
    std::vector<std::string> given;
    for (const OptionRow* row : seen)
        given.push_back(row->name);
    // The rules from here on look at the finished Options, because they concern options that may
    // come in either order.
    checkCommandOptions(options, given);
    // A folder run of no test would measure nothing and say nothing.
    if (options.command == Options::Command::Measure && options.tests == 0 && options.source != Options::Source::Search)
        throw UsageError(core::texts::UsageOnlyWith, {"--tests 0", "--search"});
    // Only --curve-format moves curveFormat away from FromName, so any other value shows that it
    // was typed. An empty curvePath in turn shows that --curve was not, since its row refuses an
    // empty name.
    if (options.curveFormat != Options::CurveFormat::FromName && options.curvePath.empty())
        throw UsageError(core::texts::UsageOnlyWith, {"--curve-format", "--curve"});
    // --scan may leave its path to --access, before or after it, so only now is it certain that
    // neither gave one. The message is built once per language because the value's name changes
    // with it.
    if (options.scan && options.drivePath.empty())
        throw UsageError(core::say(core::texts::UsageValueMissing, core::English, {"--scan", "PATH"}),
                         core::say(core::texts::UsageValueMissing, core::French, {"--scan", "CHEMIN"}));
    // One document on standard output, or one plot: never both in one stream.
    if (options.json && options.curvePath == "-")
        throw UsageError(core::texts::UsageOneOutput, {});
    return options;
}

// Finds the language asked for without parsing the rest, so it also gives an answer for a line
// that parseOptions refuses. It reports no errors: a wrong value is passed over and the search
// goes on, and the first fr or en found decides. The index moves by one even after a separate
// value, so in --lang --lang=fr the second word is looked at in its own right and gives French.
core::Language languageArgument(const std::vector<std::string>& args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Stops where parseOptions stops reading options.
        if (args[i] == "--")
            break;
        std::string value;
        // --lang= is seven characters long, so substr(7) on --lang=EN gives EN, lower-cased below.
        // A --lang that ends the line has no value to look at and is passed over here;
        // parseOptions is the one to refuse it.
        if (args[i].starts_with("--lang="))
            value = args[i].substr(7);
        else if (args[i] == "--lang" && i + 1 < args.size())
            value = args[i + 1];
        else
            continue;
        value = core::asciiLower(value);
        if (value == "fr")
            return core::French;
        if (value == "en")
            return core::English;
    }
    // No usable --lang was found, and the caller has to settle the language in some other way.
    return core::NoLanguage;
}

namespace {

// Columns of text on a terminal line: UTF-8 continuation bytes take none.
std::size_t columns(const std::string& text)
{
    // The letter é is the two bytes C3 and A9. A9 masked with C0 gives 80 and is skipped, so the
    // letter counts once. Counting bytes would wrap the French lines too early and pad their
    // labels too little.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Picks the text of one language and returns it as a std::string, which the callers can search and
// add to.
std::string in(const core::Text& text, core::Language language)
{
    return std::string(core::say(text, language));
}

// The option as it is typed, such as --folder DIR, or --folder REP in French. A row without a
// value has an empty value name and gives its bare name, with no blank at the end that would count
// as a column.
std::string withValue(const OptionRow& row, core::Language language)
{
    const std::string value = in(row.valueName, language);
    return value.empty() ? row.name : std::string(row.name) + ' ' + value;
}

// Words joined with blanks, wrapped at 79 columns, continued under the first word.
std::string wrapUsage(const std::string& head, const std::vector<std::string>& items)
{
    constexpr std::size_t width = 79;
    std::string out = head;
    std::size_t column = columns(head);
    // One past the head, where the first item starts. Usage: kalderyn-cli takes 19 columns, so the
    // lines that follow begin with 20 blanks; the French head is a column wider and gets 21.
    const std::size_t indent = column + 1;
    // True just after a line break, when the indent is already there and the item needs no blank
    // before it. It starts as false because the head is on the line, and a blank has to part it
    // from the first item.
    bool first = false;
    for (const std::string& item : items) {
        // The blank before the item counts too: at column 70 an item of 8 columns ends at 79 and
        // stays, while one of 9 moves to the next line. Items are not cut, so one wider than the
        // space after the indent runs past the edge.
        if (!first && column + 1 + columns(item) > width) {
            out += '\n' + std::string(indent, ' ');
            // Counted again from the indent, as out now ends with a fresh line of that many
            // blanks.
            column = indent;
            first = true;
        }
        if (!first) {
            out += ' ';
            ++column;
        }
        out += item;
        column += columns(item);
        first = false;
    }
    return out + '\n';
}

// The options of one section of --help: the name and value in 16 columns, then the
// description, its further lines under the first.
std::string optionList(HelpSection section, core::Language language)
{
    // Two blanks and these 16 columns put the descriptions after column 18; with the 61 columns a
    // line of help may take, that makes 79, the width wrapUsage keeps to. The lines written by
    // hand below the test files in helpText use the same 18 columns and have to follow a change
    // made here.
    constexpr std::size_t nameWidth = 16;
    const std::string indent(2 + nameWidth, ' ');
    std::string out;
    for (const OptionRow& row : optionRows) {
        if (row.section != section)
            continue;
        const std::string label =
            (row.shortName ? std::string(row.shortName) + ", " : std::string()) + withValue(row, language);
        out += "  " + label;
        // Strictly less, so that at least one blank parts the label from its description. --search
        // PATH takes 13 columns and gets 3 blanks; --curve-format svg|csv takes 22, so it stands
        // on a line of its own and the description starts on the next.
        if (columns(label) < nameWidth)
            out += std::string(nameWidth - columns(label), ' ');
        else
            out += '\n' + indent;
        const std::string help = in(row.help, language);
        // One turn for each line of the description. The end is tested in the middle because the
        // last line has no line break after it and still has to be written.
        for (std::size_t pos = 0;;) {
            const std::size_t end = help.find('\n', pos);
            // On the last line end is npos, which makes the count far larger than what is left;
            // substr then stops at the end of the text.
            out += help.substr(pos, end - pos) + '\n';
            if (end == std::string::npos)
                break;
            out += indent;
            pos = end + 1;
        }
    }
    return out;
}

} // namespace

// Builds the usage lines from the table, so they follow when a row changes. Each row not yet
// written opens a pair of brackets and draws in the rows it excludes that have no place yet. As
// the table stands, this gives [--folder DIR | --search PATH], then [--tests N] and others alone,
// and --history opens a group with the other commands on kept results.
std::string usageText(core::Language language)
{
    std::vector<std::string> runItems;
    std::vector<std::string> endItems;
    // The rows already written, by address. A row drawn into an earlier group is not written
    // again: once --folder has placed --search, the turn of --search is skipped.
    std::set<const OptionRow*> done;
    for (const OptionRow& row : optionRows) {
        // These options end the parse by themselves, so they go on a second line, apart from those
        // that can be combined.
        if (row.endsReading) {
            endItems.push_back(row.name);
            continue;
        }
        if (done.count(&row))
            continue;
        // Options that exclude one another share one pair of brackets; a long group
        // may wrap before any of its bars.
        std::string item = "[";
        item += withValue(row, language);
        // Each member of a group is an item of its own, which is what lets wrapUsage break the
        // line between two of them. A bar belongs to the member after it, so a continued line may
        // begin with one.
        runItems.push_back(item);
        // Only this row's own list is asked, where parseOptions asks both ways, and rows already
        // placed are left out. The brackets therefore do not show all the rules: --place gets a
        // pair to itself because the options it excludes have been written by then.
        for (const OptionRow& other : optionRows)
            if (&other != &row && !other.endsReading && listed(row.excludes, other.name) && !done.count(&other)) {
                item = "| ";
                item += withValue(other, language);
                runItems.push_back(item);
                done.insert(&other);
            }
        // The last item added belongs to this group, whether the row stayed alone or drew others
        // in, so the bracket closes where it should.
        runItems.back() += ']';
        done.insert(&row);
    }
    // Gives --help | --version, with the long names only; the short ones appear in the list of
    // options.
    std::string ends;
    for (const std::string& item : endItems)
        ends += (ends.empty() ? "" : " | ") + item;
    // Any language other than French gets the English form. wrapUsage ends its text with a line
    // break, so the second form starts on a new line.
    if (language == core::French)
        return wrapUsage("Usage : kalderyn-cli", runItems) + "    ou : kalderyn-cli " + ends + '\n';
    return wrapUsage("Usage: kalderyn-cli", runItems) + "   or: kalderyn-cli " + ends + '\n';
}

// Puts the help together from usageText, from optionList for each section, and from prose written
// here. A new option therefore appears in the lists by itself, while the prose has to be changed
// by hand, once in each language. The figures in it, such as block sizes and exit statuses, are
// plain text too and do not follow the code.
std::string helpText(core::Language language)
{
    // usageText comes first and returns a std::string, which makes each + after it join texts; two
    // literals side by side could not be added. The raw literals keep blanks and line breaks as
    // they stand, so indenting them would change the output, and the line break that opens this
    // one leaves an empty line below the usage. A closing parenthesis directly followed by a
    // double quote would end the literal.
    if (language == core::French)
        return usageText(core::French) + R"(
Mesure la vitesse de lecture d'un lecteur : les fichiers de test sont lus
jusqu'à leur fin, ou jusqu'à la taille listée si elle vient avant, par blocs
de 8192 octets, après avoir vidé leur cache, et chronométrés à la milliseconde.
Vitesse = octets lus / ms, affichée en Ko / s ; le facteur X est vitesse / 150.

)" + "Fichiers de test :\n" +
               optionList(HelpSection::TestFiles, core::French) +
               R"(  aucun des deux  le dossier 'media' à côté du programme s'il existe, sinon
                  --search sur le point de montage du dossier courant ; la
                  sortie d'erreur dit lequel

Options :
)" + optionList(HelpSection::Options, core::French) +
               R"(
Chaque option est donnée au plus une fois : une option répétée est une erreur
d'arguments. -- termine les options.

Document JSON, schéma 4 : chaque clé est en snake_case, chaque valeur chiffrée
un nombre JSON écrit avec un '.' quelle que soit la locale, un seul nom par
grandeur ("ko_s" octets par ms, "x" cela sur 150, l'unité d'un temps à la fin
de son nom), une valeur inconnue null (jamais un texte vide ni 0), et chaque
état un mot anglais stable, à côté duquel "message" et "heading" donnent des
phrases dans la langue en vigueur. Le numéro de schéma n'est augmenté que
quand une clé change de sens ou disparaît ; une clé ou un mot ajouté augmente
"schema_minor" : un script écrit pour le schéma 4, version mineure M, lit tout
document du schéma 4 dont la mineure vaut M ou plus. Les schémas JSON de ce
document et de celui des résultats conservés sont kalderyn-cli.schema.json et
kalderyn-cli-results.schema.json, installés avec la documentation du
programme. Un chemin qui n'est pas de l'UTF-8 valide a chaque octet invalide
remplacé par U+FFFD dans "path" et ses octets exacts, en hexadécimal, dans un
"path_bytes" en plus.
  "schema"        4 ; "schema_minor" 0 ou plus
  "program", "version"
  "source"        "folder" ou "search" ; "path" le dossier ou le lieu cherché
  "search"        avec --search seulement : "found_mask" (bits 1, 2, 4, 8 des
                  classes trouvées), "outcome" (all_found, some_missing ou
                  none_found) et son "message", et quatre "picks", chacun
                  "class" (1 à 4), "heading" et "path" (null si rien n'est
                  trouvé)
  "tests"         chaque test, dans l'ordre :
    "number", "timed" (false : pas de vitesse, la mesure s'est arrêtée là)
    "bytes"       octets lus ; "ms" leur temps au chronomètre milliseconde
    "ko_s"        octets / ms, la mesure en Ko / s (null si non chronométré) ;
                  "speed_text" la même en texte ; "x" la vitesse / 150 et
                  "average_x" la moyenne des x jusque-là (nombres aux deux
                  décimales du texte ; average_x null au premier test)
    "outcome"     measured, too_fast (lu trop vite pour être chronométré),
                  no_bytes (rien n'a pu être lu) ou no_files ; "message" la
                  phrase de la sortie d'erreur quand rien n'est mesuré, sinon
                  null
    "caveats"     les lignes dites après le résultat, chacune un "kind"
                  (uncertainty, processor_bound, holes, device_share ou
                  cache_kept) et son "message"
    "ns"          le même temps en nanosecondes, des deux mêmes instants
    "ko_s_exact"  octets par ms d'après "ns" (null si rien n'a été lu)
    "uncertainty_percent"  de combien le chronomètre peut fausser "ko_s" :
                  fichiers x 1 ms sur "ms" (sur "ns" si "ms" vaut 0), en %
    "cpu_ms"      temps processeur (utilisateur + système) pendant la mesure
    "device_bytes"  octets fournis par le périphérique bloc du volume des
                  fichiers pendant le test (les lectures d'autres programmes
                  s'y ajoutent) ; null si aucun périphérique bloc ne porte le
                  volume (tmpfs, réseau, FUSE)
    "files"       chaque fichier : "path", "bytes" lus, "ms", "ns",
                  "allocated_bytes" (ses blocs sur le volume x 512 : bien
                  moins que "bytes" pour un fichier à trous ; null si
                  inconnu), "cache_dropped", "listed_bytes" quand le
                  fichier a donné autre chose que la taille listée, et
                  "curve" : la courbe de lecture, une liste de [offset,
                  device_offset, ns] : octets du fichier lus, où finissent ces
                  octets sur le périphérique (null si le volume ne donne pas
                  les emplacements : FUSE, tmpfs, réseau), et ns depuis le
                  départ du chronomètre du fichier ; le premier à [0, ..., 0],
                  le dernier le fichier entier après sa fermeture
    "kept"        où le test a été conservé : "id" (pour --show ID) et
                  "taken_utc" ; null s'il ne l'a pas été (--no-save, fichier
                  des résultats non écrit, test sans mesure)
  "average_x"     la dernière moyenne, ou null
  Avec --scan ou --access, "source" vaut "drive", "tests" est vide, et :
  "drive"         le lecteur : "device", "name" (marque et modèle, sinon le
                  périphérique, comme le nomme un résultat conservé),
                  "vendor", "model", "revision", "bus" (null si inconnus),
                  "removable", "optical" et "medium" (cd, dvd, bd, ou null)
  "read_path"     device, ou files quand le périphérique n'a pu être lu et que
                  les fichiers du volume l'ont été à leur place ;
                  "device_refused" dit pourquoi (sinon null)
  "memory_medium" seulement quand le noyau sert le support depuis la mémoire
                  (les vitesses sont alors celles de la mémoire) : "kind"
                  (loop_cached : loop sans E/S directes, loop_on_tmpfs,
                  loop_on_ramfs, ram_disk ou zram) et "backing_file" (le
                  fichier du loop, ou null)
  "scan"          "mode" (quick ou full), "medium_bytes", "covered_bytes",
                  "block_bytes", "spin_up_ms" (null si le support tournait),
                  "start", "end", "average", "lowest" et "highest" (chacun
                  "ko_s", "x" et "medium_x" pour un DVD ou un BD, ou null si
                  rien n'a été chronométré), "pattern" (cav, clv, zoned ou
                  unknown), "fit" (0 à 1, null si rien n'a été chronométré),
                  "cut" (arrêté avant la fin), "read_error", "kept" (comme
                  d'un test) et "points" (chacun "position_bytes", "bytes",
                  "ns")
  "access"        "block_bytes", "random", "third_stroke" et "full_stroke"
                  (chacun "reads", "average_ms", "lowest_ms", "highest_ms"),
                  "cut", "read_error" et "kept"
  Avec --list, "source" vaut list, "tests" est vide, et :
  "drives"        chaque lecteur ou volume : "device" (le nœud lu), "name",
                  "drive_device" (le nœud du lecteur), "optical", "medium"
                  (cd, dvd, bd, ou null), "mount_point" (ou null) et "read"
                  (device, files ou none : ce que l'utilisateur peut lire)
  "read_error"    null, ou la lecture qui a échoué et arrêté les tests (alors
                  "cut" vaut true) : "message" (le message du système),
                  "path" (ce qui était lu) et "position_bytes" (sa place sur
                  le support) ; les figures couvrent ce qui a été lu avant
  "surface"       avec --surface ("source" vaut "surface") : "verdict" (good,
                  worn, damaged, ou null si interrompue), "cut", "message",
                  "device", "read_path", "block_bytes", "medium_bytes",
                  "readable_bytes", "read_bytes", "read_ns" et "ko_s" (les
                  octets lus, le temps et le débit de cette exécution),
                  "spin_up_ns", "buckets" (chacun "bucket",
                  "count" et "bytes"), "unreadable" et "slow" (chacune
                  "position_bytes", "bytes", "files" et "structure_bytes"),
                  "recovered", "files_at_risk" (chacun "path", "bytes",
                  "unreadable_bytes" et "slow_bytes"), "read_error" et
                  "kept"

Sortie texte : après un résultat, une ligne donne l'incertitude si elle
dépasse 5 %, une autre dit si le temps processeur a pris l'essentiel du temps
de lecture, et une autre dit que la mesure n'est pas la vitesse du lecteur
quand le périphérique a fourni moins de 90 % des octets lus ou qu'un fichier
de test est surtout fait de trous.

Courbe de lecture : pendant qu'un fichier est chronométré, un point est pris
tous les N blocs de 8192 octets (au moins 32, autant qu'il faut pour garder un
test près de 2048 points) ; l'horloge n'est lue que là, donc la mesure est la
même avec ou sans courbe. Sur un terminal UTF-8 la sortie texte donne, après
chaque résultat, la vitesse au long du test en une rangée de caractères blocs
(parts égales des octets lus, dans l'ordre de lecture, le bloc plein pour la
plus haute) avec ses Ko / s le plus bas et le plus haut. Le graphique de
--curve montre la vitesse en Ko / s (X sur l'axe de droite) selon la position
sur le périphérique en Mo (1 Mo = 1000000 octets), une ligne par test et par
fichier, des tirets où les fichiers commencent, les libellés dans la langue en
vigueur ; si le volume ne donne pas les emplacements, la position est les
octets lus depuis le début du test, et l'axe le dit. Le CSV a une ligne par
point : test, fichier, offset, device offset, ns, position en Mo et la vitesse
en Ko / s depuis le point précédent ; sa première ligne, en anglais quelle que
soit la langue, nomme les unités : octets, ns depuis le départ du chronomètre
du fichier, Mo = 1000000 octets, Ko/s = octets par ms.

La sortie texte utilise le séparateur décimal de la locale. Pendant la
lecture, une barre de progression est dessinée sur la sortie d'erreur si
c'est un terminal, sans séquence d'échappement si TERM vaut dumb ou n'est pas
défini, ou si NO_COLOR est défini et non vide. Dans une locale dont le jeu de
caractères n'est pas UTF-8 (C, POSIX, ISO-8859-1...), les textes n'utilisent
que les caractères de ce jeu : une lettre qu'il n'a pas perd son accent. Le
document JSON est en UTF-8 quelle que soit la locale.

Code de sortie :
  0  mesuré (ou seulement cherché)
  1  erreur d'entrée/sortie (le texte est sur la sortie d'erreur ; aucun JSON
     n'est écrit)
  2  arguments incorrects
  3  trop rapide pour être chronométré, ou rien à lire (aucun fichier, ou aucun
     octet dedans) : aucune vitesse n'a pu être calculée. Avec --json le
     document est tout de même écrit, le dernier test avec "timed": false
  4  --history, --show, --compare, --export, --forget : le fichier des
     résultats n'a pu être lu ou écrit, ou un numéro demandé n'y est pas
  5  --scan, --access : une erreur de lecture a arrêté les tests après une
     mesure. Ce qui a été lu avant est écrit (texte ou JSON), marqué
     interrompu, avec une ligne qui dit où et pourquoi (et "read_error"),
     jamais conservé. Une erreur avant toute mesure donne le code 1.
     --surface : une analyse interrompue donne aussi 5, son résultat partiel
     écrit
  6  --surface : l'analyse est finie et des blocs restent illisibles (verdict
     endommagé) ; une analyse finie donne sinon 0, quel que soit le verdict
  130  --scan, --access : arrêtés par Ctrl-C (ou SIGTERM, SIGHUP) ; ce qui a
     été mesuré avant est écrit, marqué interrompu, jamais conservé

Résultats conservés : chaque test fini est conservé (sauf avec --no-save)
dans $XDG_DATA_HOME/kalderyn/results.sqlite3, ou
~/.local/share/kalderyn/results.sqlite3 : date (UTC), programme, sorte,
volume, fichiers, Ko / s, X, réserves et courbe ; le verdict, la carte (en
suites de blocs), les zones et les fichiers en danger d'une analyse de
surface. Quand il ne peut l'être,
la mesure est affichée et une ligne de la sortie d'erreur le dit ; le code
de sortie ne change pas. Pour tout oublier : --forget-all, ou effacer ce
fichier. --history, --show et --compare avec --json, et --export FICHIER.json,
les donnent dans un document du même schéma et des mêmes noms (ko_s, x,
ko_s_exact ; un lecteur en {"name"}, un lieu inconnu null), décrit par
kalderyn-cli-results.schema.json. Avec --compare, le document a en plus
"comparison" : pour chaque résultat après le premier, "id",
"difference_percent" (l'écart de son chiffre au premier, en %, ou null),
"reason" (other_kind : une autre sorte de test ; other_medium : une analyse
de surface d'un autre support ; ou null) et "surface" (null, ou pour deux
analyses d'un même support : "earlier_id" et "later_id", la plus ancienne et
la plus récente, "became_unreadable" et "became_slow" (chacune
"position_bytes" et "bytes"), "files_hit" (chacun "path", "unreadable_bytes"
et "slow_bytes"), et ce qui va mieux : "readable_again", "no_longer_slow" et
"files_less_hit").
)";
    // Reached for any language but French, NoLanguage included. The prose is the counterpart of
    // the French block above, and nothing in the code ties the two together, so a key, figure or
    // exit status changed in one has to be changed in the other.
    return usageText(core::English) + R"(
Measures how fast a drive reads: test files are read to their end, or to the
size they were listed with when that comes first, in 8192-byte blocks, their
cached pages dropped first, and timed with a millisecond tick.
Speed = total bytes read / total ms, shown in Ko / s; the X factor is speed / 150.

)" + "Test files:\n" +
           optionList(HelpSection::TestFiles, core::English) +
           R"(  neither         the folder 'media' beside the program when there is one,
                  else --search on the mount point of the current folder;
                  standard error says which

Options:
)" + optionList(HelpSection::Options, core::English) +
           R"(
Each option is given at most once: an option given twice is a usage error.
-- ends the options.

JSON document, schema 4: every key is snake_case, every figure a JSON number
written with a '.' whatever the locale, one name per quantity ("ko_s" bytes
per ms, "x" that over 150, a time's unit at the end of its name), an unknown
value null (never an empty text or 0), and every state a stable English word,
beside which "message" and "heading" give sentences in the language in force.
The schema number is raised only when a key changes meaning or goes away; an
added key or word raises "schema_minor": a script written for schema 4, minor
M, reads every document of schema 4 whose minor is M or more. The JSON Schemas
of this document and of the kept results' are kalderyn-cli.schema.json and
kalderyn-cli-results.schema.json, installed beside this program's
documentation. A path that is not valid UTF-8 has each invalid byte shown as
U+FFFD in "path" and its exact bytes, in hexadecimal, in an extra
"path_bytes".
  "schema"        4; "schema_minor" 0 or more
  "program", "version"
  "source"        "folder" or "search"; "path" the folder or the place searched
  "search"        with --search only: "found_mask" (bits 1, 2, 4, 8 for the
                  classes found), "outcome" (all_found, some_missing or
                  none_found) and its "message", and four "picks", each
                  "class" (1 to 4), "heading" and "path" (null when not found)
  "tests"         each test, in order:
    "number", "timed" (false: no speed, the run stopped there)
    "bytes"       bytes read; "ms" their time on the millisecond tick
    "ko_s"        bytes / ms, the figure in Ko / s (null when not timed);
                  "speed_text" the same as text; "x" the speed / 150 and
                  "average_x" the average of the x so far (numbers with the
                  two decimals the text shows; average_x null on the first
                  test)
    "outcome"     measured, too_fast (read too fast to be timed), no_bytes
                  (nothing could be read) or no_files; "message" the sentence
                  standard error gives when not measured, else null
    "caveats"     the lines told after the result, each a "kind"
                  (uncertainty, processor_bound, holes, device_share or
                  cache_kept) and its "message"
    "ns"          the same time in nanoseconds, from the same two instants
    "ko_s_exact"  bytes per ms from "ns" (null when nothing was read)
    "uncertainty_percent"  how far the tick can put "ko_s" off: files x 1 ms
                  over "ms" (over "ns" when "ms" is 0), in %
    "cpu_ms"      processor time (user + system) spent while timing
    "device_bytes"  bytes the block device of the files' volume delivered
                  during the test (other programs' reads add to it); null
                  where no block device backs the volume (tmpfs, network,
                  FUSE)
    "files"       each file: "path", "bytes" read, "ms", "ns",
                  "allocated_bytes" (its blocks on the volume x 512: far below
                  "bytes" for a file of holes; null when unknown),
                  "cache_dropped", "listed_bytes" when the file gave other
                  than the size it was listed with, and "curve": the read
                  curve, a list of [offset, device_offset, ns]: bytes of the
                  file read, where on the device those bytes end (null where
                  the volume gives no places: FUSE, tmpfs, network), and ns
                  since the file's clock started; the first at [0, ..., 0],
                  the last the whole file after its close
    "kept"        where the test was kept: "id" (for --show ID) and
                  "taken_utc"; null when not kept (--no-save, a store that
                  could not be written, a test that measured nothing)
  "average_x"     the last average, or null
  With --scan or --access, "source" is "drive", "tests" is empty, and:
  "drive"         the drive: "device", "name" (vendor and model, else the
                  device, as a kept result names it), "vendor", "model",
                  "revision", "bus" (null when unknown), "removable",
                  "optical" and "medium" (cd, dvd, bd, or null)
  "read_path"     device, or files when the device could not be read and the
                  volume's files were read where they lie; "device_refused"
                  says why (else null)
  "memory_medium" only when the kernel serves the medium from memory (the
                  speeds are then the memory's): "kind" (loop_cached: a loop
                  device without direct I/O, loop_on_tmpfs, loop_on_ramfs,
                  ram_disk or zram) and "backing_file" (the loop device's
                  file, or null)
  "scan"          "mode" (quick or full), "medium_bytes", "covered_bytes",
                  "block_bytes", "spin_up_ms" (null when the medium was
                  turning), "start", "end", "average", "lowest" and "highest"
                  (each "ko_s", "x" and "medium_x" for a DVD or a BD, or null
                  when nothing was timed), "pattern" (cav, clv, zoned or
                  unknown), "fit" (0 to 1, null when nothing was timed),
                  "cut" (stopped before the end), "read_error", "kept" (as a
                  test's) and "points" (each "position_bytes", "bytes", "ns")
  "access"        "block_bytes", "random", "third_stroke" and "full_stroke"
                  (each "reads", "average_ms", "lowest_ms", "highest_ms"),
                  "cut", "read_error" and "kept"
  With --list, "source" is list, "tests" is empty, and:
  "drives"        each drive or volume: "device" (the node read), "name",
                  "drive_device" (the drive's node), "optical", "medium" (cd,
                  dvd, bd, or null), "mount_point" (or null) and "read"
                  (device, files or none: what this user may read of it)
  "read_error"    null, or the read that failed and ended the tests ("cut" is
                  then true): "message" (the system's message), "path" (what
                  was being read) and "position_bytes" (its place on the
                  medium); the figures cover what was read before it
  "surface"       with --surface ("source" is "surface"): "verdict" (good,
                  worn, damaged, or null when cut), "cut", "message",
                  "device", "read_path", "block_bytes", "medium_bytes",
                  "readable_bytes", "read_bytes", "read_ns" and "ko_s" (the
                  bytes read, the time and the rate of this run),
                  "spin_up_ns", "buckets" (each "bucket",
                  "count" and "bytes"), "unreadable" and "slow" (each
                  "position_bytes", "bytes", "files" and "structure_bytes"),
                  "recovered", "files_at_risk" (each "path", "bytes",
                  "unreadable_bytes" and "slow_bytes"), "read_error" and
                  "kept"

Text output: after a result, one line gives the uncertainty when it is above
5 %, one says when processor time was most of the reading time, and one says
the figure is not the drive's speed when the device delivered under 90 % of
the bytes read or a test file is mostly holes.

Read curve: while a file is timed, a sample is taken every fixed number of
8192-byte blocks (at least 32, as many as keep a test near 2048 samples); the
clock is read only there, so the figure is the same with or without it. On a
UTF-8 terminal the text output gives, after each result, the speed across the
test as a row of block characters (equal shares of the bytes read, in reading
order, the full block standing for the highest) with its lowest and highest
Ko / s. The --curve plot shows the speed in Ko / s (X on the right axis) over
the position on the device in Mo (1 Mo = 1000000 bytes), one line per test
and per file, dashed lines where the files start, labels in the language in
force; where the volume gives no places the position is the bytes read since
the test started, and the axis says so. The CSV has one line per sample: test,
file, offset, device offset, ns, position in Mo and the speed in Ko / s since
the sample before; its first line, in English whatever the language, names the
units: bytes, ns since the file's clock started, Mo = 1000000 bytes, Ko/s =
bytes per ms.

The text output uses the locale's decimal separator. While reading, a progress
bar is drawn on standard error when it is a terminal, without escape sequences
when TERM is dumb or not set, or NO_COLOR is set and not empty. In a locale
whose character set is not UTF-8 (C, POSIX, ISO-8859-1...), the texts use only
that set's characters: a letter it lacks loses its accent. The JSON document is
UTF-8 whatever the locale.

Exit status:
  0  measured (or only searched)
  1  input/output error (the text is on standard error; no JSON is printed)
  2  bad arguments
  3  too fast to time, or nothing to read (no file, or no byte in them): no
     speed could be computed. With --json the document is still printed, the
     last test with "timed": false
  4  --history, --show, --compare, --export, --forget: the results file
     could not be read or written, or a number asked for is not in it
  5  --scan, --access: a read error ended the tests after something was
     measured. What was read before it is written (text or JSON), marked
     cut, with one line that says where and why (and "read_error"), and
     never kept. An error before anything was measured gives status 1.
     --surface: a cut scan also gives 5, its partial result written
  6  --surface: the scan finished and some blocks stay unreadable (verdict
     damaged); a finished scan otherwise gives 0, whatever its verdict
  130  --scan, --access: stopped by Ctrl-C (or SIGTERM, SIGHUP); what was
     measured before it is written, marked cut, and never kept

Kept results: each finished test is kept (unless --no-save) in
$XDG_DATA_HOME/kalderyn/results.sqlite3, or
~/.local/share/kalderyn/results.sqlite3: date (UTC), program, kind,
volume, files, Ko / s, X, caveats and curve; a surface scan's verdict,
map (as runs of blocks), areas and files at risk. When it cannot be kept, the
figure is shown and one line on standard error says so; the exit status
does not change. To forget everything: --forget-all, or delete that file.
--history, --show and --compare with --json, and --export FILE.json, give
them in a document of the same schema and names (ko_s, x, ko_s_exact; a
drive as {"name"}, an unknown place null), described by
kalderyn-cli-results.schema.json. With --compare, the document also holds
"comparison": for each result after the first, "id", "difference_percent"
(its figure's difference from the first's, in %, or null), "reason"
(other_kind: another kind of test; other_medium: a surface scan of another
medium; or null) and "surface" (null, or for two scans of one medium:
"earlier_id" and "later_id", the earlier and the later scan,
"became_unreadable" and "became_slow" (each "position_bytes" and "bytes"),
"files_hit" (each "path", "unreadable_bytes" and "slow_bytes"), and what got
better: "readable_again", "no_longer_slow" and "files_less_hit").
)";
}

// Tells whether --curve writes CSV or SVG. A format given with --curve-format wins over the name,
// so --curve out.csv --curve-format svg gives SVG. Without one the name decides, and - has no
// ending, so standard output gets SVG unless csv is asked for.
bool curveIsCsv(const Options& options)
{
    const std::string& path = options.curvePath;
    // The length is tested before the ending is cut out: with a name of 3 characters, size() - 4
    // would wrap round to a huge position and substr would throw. The ending is lower-cased, so
    // OUT.CSV counts as CSV, and so does a file named just .csv.
    return options.curveFormat == Options::CurveFormat::Csv ||
           (options.curveFormat == Options::CurveFormat::FromName && path.size() >= 4 &&
            core::asciiLower(path.substr(path.size() - 4)) == ".csv");
}

} // namespace kalderyn::cli
