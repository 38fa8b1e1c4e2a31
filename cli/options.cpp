#include "options.h"

#include "core/languages.h"

#include <charconv>
#include <climits>

namespace kalderyn::cli {

namespace {

int parseTestCount(const std::string& text)
{
    int value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes no sign and no blanks, which is what a count wants.
    const auto [end, ec] = std::from_chars(first, last, value);
    if (text.empty() || ec != std::errc() || end != last || value < 0)
        throw UsageError("--tests wants a whole number from 0 to " + std::to_string(INT_MAX) + ", not '" + text + "'",
                         "--tests attend un nombre entier de 0 à " + std::to_string(INT_MAX) + ", pas '" + text + "'");
    return value;
}

} // namespace

Options parseOptions(const std::vector<std::string>& args)
{
    Options options;
    bool testsSeen = false;
    bool langSeen = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        if (name.starts_with("--")) {
            if (const auto eq = name.find('='); eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
                hasValue = true;
            }
        }
        const auto takeValue = [&]() -> std::string {
            if (hasValue)
                return value;
            if (i + 1 >= args.size())
                throw UsageError(name + " wants a value", name + " attend une valeur");
            return args[++i];
        };
        const auto noValue = [&] {
            if (hasValue)
                throw UsageError(name + " takes no value", name + " ne prend pas de valeur");
        };

        if (name == "--help" || name == "-h") {
            noValue();
            options.help = true;
            return options;
        }
        if (name == "--version") {
            noValue();
            options.version = true;
            return options;
        }
        if (name == "--folder" || name == "--search") {
            if (options.source != Options::Source::Default)
                throw UsageError("give one of --folder and --search, once",
                                 "donnez --folder ou --search, une seule fois");
            options.source = name == "--folder" ? Options::Source::Folder : Options::Source::Search;
            options.path = takeValue();
            if (options.path.empty())
                throw UsageError(name + " wants a non-empty path", name + " attend un chemin non vide");
        } else if (name == "--tests") {
            if (testsSeen)
                throw UsageError("--tests given twice", "--tests donné deux fois");
            testsSeen = true;
            options.tests = parseTestCount(takeValue());
        } else if (name == "--lang") {
            if (langSeen)
                throw UsageError("--lang given twice", "--lang donné deux fois");
            langSeen = true;
            options.languageGiven = true;
            const std::string lang = core::asciiLower(takeValue());
            if (lang == "fr")
                options.language = 1;
            else if (lang == "en")
                options.language = 2;
            else
                throw UsageError("--lang wants fr or en, not '" + lang + "'", "--lang attend fr ou en, pas '" + lang + "'");
        } else if (name == "--curve") {
            if (!options.curvePath.empty())
                throw UsageError("--curve given twice", "--curve donné deux fois");
            options.curvePath = takeValue();
            if (options.curvePath.empty())
                throw UsageError("--curve wants a non-empty file name", "--curve attend un nom de fichier non vide");
        } else if (name == "--json") {
            noValue();
            options.json = true;
        } else if (name.starts_with("-")) {
            throw UsageError("unknown option '" + name + "'", "option inconnue '" + name + "'");
        } else {
            throw UsageError("unexpected argument '" + name + "'", "argument inattendu '" + name + "'");
        }
    }
    // A folder run of no test would measure nothing and say nothing.
    if (options.tests == 0 && options.source != Options::Source::Search)
        throw UsageError("--tests 0 only goes with --search", "--tests 0 ne va qu'avec --search");
    return options;
}

int languageArgument(const std::vector<std::string>& args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string value;
        if (args[i].starts_with("--lang="))
            value = args[i].substr(7);
        else if (args[i] == "--lang" && i + 1 < args.size())
            value = args[i + 1];
        else
            continue;
        value = core::asciiLower(value);
        if (value == "fr")
            return 1;
        if (value == "en")
            return 2;
    }
    return 0;
}

std::string usageText(int language)
{
    if (language == 1)
        return "Usage : kalderyn-cli [--folder REP | --search CHEMIN] [--tests N] [--lang fr|en] [--json]\n"
               "    ou : kalderyn-cli --help | --version\n";
    return "Usage: kalderyn-cli [--folder DIR | --search PATH] [--tests N] [--lang fr|en] [--json]\n"
           "                    [--curve FILE]\n"
           "   or: kalderyn-cli --help | --version\n";
}

namespace {

std::string frenchHelp();

} // namespace

std::string helpText(int language)
{
    if (language == 1)
        return usageText(1) + frenchHelp();
    return usageText(2) + R"(
Measures how fast a drive reads: test files are read to their end, or to the
size they were listed with when that comes first, in 8192-byte blocks, their
cached pages dropped first, and timed with a millisecond tick.
Speed = total bytes read / total ms, shown in Ko / s; the X factor is speed / 150.

Test files:
  --folder DIR    every entry directly in DIR (DIR should hold plain files only:
                  a sub-folder cannot be read as a file and ends the run with
                  "File access denied" and exit status 1)
  --search PATH   walk PATH (a mount point or any folder) for one file per size
                  class (200 Ko-500 Ko, 500 Ko-1 Mo, 1 Mo-5 Mo, 5 Mo-20 Mo;
                  hidden and system files and links are never taken, and the
                  walk never leaves the volume), print the picks,
                  then measure the files found
  neither         the folder 'media' beside the program when there is one,
                  else --search on the mount point of the current folder;
                  standard error says which

Options:
  --tests N       N tests in a row (default 1), numbered; from the second on
                  the earlier factors and their average are shown.
                  --tests 0 with --search only searches; without --search
                  it is a usage error
  --lang fr|en    every text and message in French or English (default: the
                  language chosen in the window program, saved in
                  ~/.config/kalderyn/qvo.ini or
                  $XDG_CONFIG_HOME/kalderyn/qvo.ini, else the locale's from
                  LC_ALL, LC_MESSAGES or LANG: French for fr, C, POSIX or none
                  set, English for any other)
  --json          one JSON document on standard output instead of the text
  --curve FILE    also write the read curves of every test to FILE: an SVG
                  plot, or CSV when FILE ends in .csv (see Read curve below).
                  FILE is written in place, never through a link
  --help          this text
  --version       the program's version

JSON document (numbers with a '.' whatever the locale; a path that is not valid
UTF-8 has each invalid byte shown as U+FFFD in "path" and its exact bytes, in
hexadecimal, in an extra "path_bytes"):
  "schema"        2; raised when a key changes meaning or goes away
  "program", "version"
  "source"        "folder" or "search"; "path" the folder or the place searched
  "search"        with --search only: "FoundMask" (bits 1, 2, 4, 8 for the
                  classes found), "message", and four "picks", each "class",
                  "heading" and "path" (null when not found)
  "tests"         each test, in order:
    "number", "timed" (false: no speed, the run stopped there)
    "bytes"       bytes read; "ms" their time on the millisecond tick
    "speed"       bytes / ms, the figure in Ko / s (null when not timed);
                  "speed_text", "factor", "average" (texts; average null on
                  the first test)
    "ns"          the same time in nanoseconds, from the same two instants
    "speed_exact" bytes per ms from "ns" (null when nothing was read)
    "uncertainty_percent"  how far the tick can put "speed" off: files x 1 ms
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
  "average"       the last average, or null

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
the position on the device in Mo (1 Mo = 1048576 bytes), one line per test
and per file, dashed lines where the files start, labels in the language in
force; where the volume gives no places the position is the bytes read since
the test started, and the axis says so. The CSV has one line per sample: test,
file, offset, device offset, ns, position in Mo and the speed in Ko / s since
the sample before.

The text output uses the locale's decimal separator. While reading, a progress
bar is drawn on standard error when it is a terminal.

Exit status:
  0  measured (or only searched)
  1  input/output error (the text is on standard error; no JSON is printed)
  2  bad arguments
  3  too fast to time, or nothing to read (no file, or no byte in them): no
     speed could be computed. With
     --json the document is still printed, the last test with "timed": false
)";
}

namespace {

// --help in French: the same text, the JSON keys as they stand.
std::string frenchHelp()
{
    return R"(
Mesure la vitesse de lecture d'un lecteur : les fichiers de test sont lus
jusqu'à leur fin, ou jusqu'à la taille listée si elle vient avant, par blocs
de 8192 octets, après avoir vidé leur cache, et chronométrés à la milliseconde.
Vitesse = octets lus / ms, affichée en Ko / s ; le facteur X est vitesse / 150.

Fichiers de test :
  --folder REP    chaque entrée directement dans REP (REP ne doit
                  contenir que des fichiers : un sous-dossier ne peut être lu
                  comme un fichier et termine la mesure par « Accès au fichier
                  refusé » et le code de sortie 1)
  --search CHEMIN parcourt CHEMIN (un point de montage ou un dossier) pour un
                  fichier par classe de taille (200 Ko-500 Ko, 500 Ko-1 Mo,
                  1 Mo-5 Mo, 5 Mo-20 Mo ; les fichiers cachés et système et
                  les liens ne sont jamais pris, et le parcours ne quitte pas
                  le volume), affiche les fichiers pris, puis les mesure
  aucun des deux  le dossier 'media' à côté du programme s'il existe, sinon
                  --search sur le point de montage du dossier courant ; la
                  sortie d'erreur dit lequel

Options :
  --tests N       N tests à la suite (1 par défaut), numérotés ; à partir du
                  deuxième, les facteurs précédents et leur moyenne sont
                  affichés. --tests 0 avec --search ne fait que chercher ;
                  sans --search c'est une erreur d'arguments
  --lang fr|en    tous les textes et messages en français ou en anglais (par
                  défaut : la langue choisie dans le programme à fenêtres,
                  enregistrée dans ~/.config/kalderyn/qvo.ini ou
                  $XDG_CONFIG_HOME/kalderyn/qvo.ini, sinon celle de la locale
                  d'après LC_ALL, LC_MESSAGES ou LANG : le français pour fr,
                  C, POSIX ou aucune, l'anglais pour toute autre)
  --json          un document JSON sur la sortie standard au lieu du texte
  --curve FICHIER écrit aussi les courbes de lecture de chaque test dans
                  FICHIER : un graphique SVG, ou du CSV si FICHIER finit par
                  .csv (voir Courbe de lecture plus bas). FICHIER est écrit
                  sur place, jamais à travers un lien
  --help          ce texte
  --version       la version du programme

Document JSON (nombres avec un '.' quelle que soit la locale ; un chemin qui
n'est pas de l'UTF-8 valide a chaque octet invalide remplacé par U+FFFD dans
"path" et ses octets exacts, en hexadécimal, dans un "path_bytes" en plus) :
  "schema"        2 ; augmenté quand une clé change de sens ou disparaît
  "program", "version"
  "source"        "folder" ou "search" ; "path" le dossier ou le lieu cherché
  "search"        avec --search seulement : "FoundMask" (bits 1, 2, 4, 8 des
                  classes trouvées), "message", et quatre "picks", chacun
                  "class", "heading" et "path" (null si rien n'est trouvé)
  "tests"         chaque test, dans l'ordre :
    "number", "timed" (false : pas de vitesse, la mesure s'est arrêtée là)
    "bytes"       octets lus ; "ms" leur temps au chronomètre milliseconde
    "speed"       octets / ms, la mesure en Ko / s (null si non chronométré) ;
                  "speed_text", "factor", "average" (textes ; average null au
                  premier test)
    "ns"          le même temps en nanosecondes, des deux mêmes instants
    "speed_exact" octets par ms d'après "ns" (null si rien n'a été lu)
    "uncertainty_percent"  de combien le chronomètre peut fausser "speed" :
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
  "average"       la dernière moyenne, ou null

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
sur le périphérique en Mo (1 Mo = 1048576 octets), une ligne par test et par
fichier, des tirets où les fichiers commencent, les libellés dans la langue en
vigueur ; si le volume ne donne pas les emplacements, la position est les
octets lus depuis le début du test, et l'axe le dit. Le CSV a une ligne par
point : test, fichier, offset, device offset, ns, position en Mo et la vitesse
en Ko / s depuis le point précédent.

La sortie texte utilise le séparateur décimal de la locale. Pendant la
lecture, une barre de progression est dessinée sur la sortie d'erreur si
c'est un terminal.

Code de sortie :
  0  mesuré (ou seulement cherché)
  1  erreur d'entrée/sortie (le texte est sur la sortie d'erreur ; aucun JSON
     n'est écrit)
  2  arguments incorrects
  3  trop rapide pour être chronométré, ou rien à lire (aucun fichier, ou aucun
     octet dedans) : aucune vitesse n'a pu être calculée. Avec --json le
     document est tout de même écrit, le dernier test avec "timed": false
)";
}

} // namespace

} // namespace kalderyn::cli
