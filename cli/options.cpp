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
        throw UsageError("--tests wants a whole number from 0 to " + std::to_string(INT_MAX) + ", not '" + text + "'");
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
                throw UsageError(name + " wants a value");
            return args[++i];
        };
        const auto noValue = [&] {
            if (hasValue)
                throw UsageError(name + " takes no value");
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
                throw UsageError("give one of --folder and --search, once");
            options.source = name == "--folder" ? Options::Source::Folder : Options::Source::Search;
            options.path = takeValue();
            if (options.path.empty())
                throw UsageError(name + " wants a non-empty path");
        } else if (name == "--tests") {
            if (testsSeen)
                throw UsageError("--tests given twice");
            testsSeen = true;
            options.tests = parseTestCount(takeValue());
        } else if (name == "--lang") {
            if (langSeen)
                throw UsageError("--lang given twice");
            langSeen = true;
            options.languageGiven = true;
            const std::string lang = core::asciiLower(takeValue());
            if (lang == "fr")
                options.language = 1;
            else if (lang == "en")
                options.language = 2;
            else
                throw UsageError("--lang wants fr or en, not '" + lang + "'");
        } else if (name == "--curve") {
            if (!options.curvePath.empty())
                throw UsageError("--curve given twice");
            options.curvePath = takeValue();
            if (options.curvePath.empty())
                throw UsageError("--curve wants a non-empty file name");
        } else if (name == "--json") {
            noValue();
            options.json = true;
        } else if (name.starts_with("-")) {
            throw UsageError("unknown option '" + name + "'");
        } else {
            throw UsageError("unexpected argument '" + name + "'");
        }
    }
    // A folder run of no test would measure nothing and say nothing.
    if (options.tests == 0 && options.source != Options::Source::Search)
        throw UsageError("--tests 0 only goes with --search");
    return options;
}

std::string usageText()
{
    return "Usage: kalderyn-cli [--folder DIR | --search PATH] [--tests N] [--lang fr|en] [--json]\n"
           "                    [--curve FILE]\n"
           "   or: kalderyn-cli --help | --version\n";
}

std::string helpText()
{
    return usageText() + R"(
Measures how fast a drive reads: test files are read to their end, or to the
size they were listed with when that comes first, in 8192-byte blocks, their
cached pages dropped first, and timed with a millisecond tick.
Speed = total bytes read / total ms, shown in Ko / s; the X factor is speed / 150.

Test files:
  --folder DIR    every entry directly in DIR (DIR should hold plain files only:
                  a sub-folder cannot be read as a file and ends the run with
                  "Accès au fichier refusé" and exit status 1)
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
  --lang fr|en    labels in French or English (default: the language chosen
                  in the window program, saved in ~/.config/kalderyn/qvo.ini
                  or $XDG_CONFIG_HOME/kalderyn/qvo.ini; French when none);
                  the program's own messages and errors stay French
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
8192-byte blocks (at least 8, as many as keep a test near 2048 samples); the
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

} // namespace kalderyn::cli
