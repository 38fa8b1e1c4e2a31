// The command line of kalderyn-cli.
#pragma once

#include "messages.h"

#include "core/catalogue.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kalderyn::cli {

struct Options {
    enum class Source { Default, Folder, Search };

    Source source = Source::Default;
    std::string path;           // the folder to measure or the place to search; exact bytes
    int tests = 1;              // tests in a row; 0 with a search only searches
    int language = 1;           // 1 French, 2 English (the language table's columns)
    bool languageGiven = false; // --lang given; else the saved choice, else the locale's
    bool json = false;
    std::string curvePath; // --curve: where the read curves go, "-" for standard output; empty when not asked
    // --curve-format: SVG or CSV; by default CSV for a name ending in .csv, else SVG.
    enum class CurveFormat { FromName, Svg, Csv };
    CurveFormat curveFormat = CurveFormat::FromName;
    // The drive's own tests on the medium under drivePath (a mounted volume or a device
    // node), instead of the measurement: --scan [quick|full] PATH, --access PATH.
    bool scan = false;
    bool scanFull = false;
    bool access = false;
    std::string drivePath;
    bool list = false; // --list: the drives and volumes, instead of a measurement
    bool help = false;
    bool version = false;
    // The folder is the media folder beside the program, which no option names.
    bool mediaFolder = false;
    // Each finished test is kept in the results store unless --no-save.
    bool save = true;

    // What is done with the kept results instead of a measurement.
    enum class Command { Measure, History, Show, Compare, Export, Forget, ForgetAll };
    Command command = Command::Measure;
    std::string place;             // --place: --history and --export narrowed to one volume or drive
    std::vector<std::int64_t> ids; // --show, --compare, --forget
    std::string exportPath;        // --export

    // --surface PATH: the surface scan of the medium under PATH, instead of the measurement;
    // --retries N of each unreadable block, --map FILE its GNU ddrescue map, resumed from.
    bool surface = false;
    std::string surfacePath;
    int retries = 1;
    std::string mapPath;
    bool surfaceOnly = false; // --retries or --map given: they go with --surface alone
};

// Whether the curve file is written as CSV: --curve-format csv, or by default a name
// ending in .csv (any case).
bool curveIsCsv(const Options& options);

// A command line that cannot be understood; what() says why in English, text() in
// the language in force.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& english, std::string french = {})
        : std::runtime_error(english), m_french(std::move(french))
    {
    }
    // A row of the catalogue with its arguments, kept in both languages.
    UsageError(const core::Text& text, std::initializer_list<std::string_view> arguments)
        : UsageError(core::say(text, core::English, arguments), core::say(text, core::French, arguments))
    {
    }
    // The English when no French was given.
    std::string text(core::Language language) const
    {
        return language == core::French && !m_french.empty() ? m_french : what();
    }

private:
    std::string m_french;
};

// The words of the command line as an option's handling reads them.
class OptionReader {
public:
    OptionReader(const std::vector<std::string>& args, std::size_t& next, std::string name, core::Text valueName,
                 bool hasInlineValue, std::string inlineValue);

    // The option as it was written (--folder, -h).
    const std::string& name() const { return m_name; }
    // The option's value: after '=', else the next word unless that word starts with
    // "--" (an option, or the end of the options, is never taken for a value: a file
    // named so is written ./--name). Missing, it is a usage error naming the value.
    std::string value();
    // Whether a value follows: after '=', or a next word that does not start with "--".
    bool hasValue() const;
    // The next word (or the value after '=') when it is one of words, taken; else empty
    // and nothing taken.
    std::string optionalWord(std::span<const char* const> words);
    // The next word when it is a plain word (it does not start with '-'), left in place.
    std::string peek() const;
    // The word after the next one, as peek() does.
    std::string peekSecond() const;
    // The next word when it is not an option (it does not start with '-'), taken;
    // else nothing taken: how an option reads a list of values.
    bool nextPlainWord(std::string& word);

private:
    const std::vector<std::string>& m_args;
    std::size_t& m_next;
    std::string m_name;
    core::Text m_valueName;
    bool m_hasInlineValue;
    std::string m_inlineValue;
};

// What the completions offer after an option.
enum class ValueKind {
    None,   // a flag
    Folder, // a folder name
    File,   // any file name
    Word,   // one of the row's words
    Number, // a number; the row's words are suggestions
};

// Where --help lists an option.
enum class HelpSection { TestFiles, Options };

// One option of kalderyn-cli. The table of these rows is the one place an option is
// declared: --help (both languages), the usage line, the completions for bash, zsh
// and fish, the check of the manual page and the reading of the command line all
// come from it.
struct OptionRow {
    const char* name;      // "--folder"
    const char* shortName; // "-h", or nullptr
    ValueKind kind;
    core::Text valueName; // the value in --help and the usage line ({"REP", "DIR"}); {"", ""} for a flag
    const char* words;    // blank-separated values offered by the completions; "" for none
    const char* excludes; // blank-separated options it cannot go with; "" for none
    HelpSection section;
    bool endsReading;   // --help, --version: the reading stops there, other options are not looked at
    core::Text summary; // one short line: the completions' menus
    core::Text help;    // --help's description; '\n' between its lines, which --help indents
    void (*apply)(Options& options, OptionReader& reader); // reads the value(s) into options
};

// Every option, in --help's order.
std::span<const OptionRow> optionTable();

// The language a --lang argument asks for, NoLanguage when none is readable: how a
// command line that cannot be read is answered.
core::Language languageArgument(const std::vector<std::string>& args);

// Reads the arguments after the program name. --help and --version end the reading
// where they stand; "--" ends the options. An option given twice is an error, as is
// an option given with one it excludes. Throws UsageError.
Options parseOptions(const std::vector<std::string>& args);

// The one-screen synopsis printed with a usage error, in language.
std::string usageText(core::Language language);

// --help: the synopsis, the options, the output and the exit codes, in language.
std::string helpText(core::Language language);

} // namespace kalderyn::cli
