// The command line of kalderyn-cli.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace kalderyn::cli {

struct Options {
    enum class Source { Default, Folder, Search };

    Source source = Source::Default;
    std::string path; // the folder to measure or the place to search; exact bytes
    int tests = 1;    // tests in a row; 0 with a search only searches
    int language = 1; // 1 French, 2 English (the language table's columns)
    bool languageGiven = false; // --lang given; else the saved choice, else the locale's
    bool json = false;
    std::string curvePath; // --curve: where the read curves go (SVG, or CSV for .csv); empty when not asked
    bool help = false;
    bool version = false;
};

// A command line that cannot be understood; what() says why in English, text() in
// the language in force.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& english, std::string french = {})
        : std::runtime_error(english), m_french(std::move(french))
    {
    }
    // language: 1 French, 2 English. The English when no French was given.
    std::string text(int language) const { return language == 1 && !m_french.empty() ? m_french : what(); }

private:
    std::string m_french;
};

// The language a --lang argument asks for (1 French, 2 English), 0 when none is
// readable: how a command line that cannot be read is answered.
int languageArgument(const std::vector<std::string>& args);

// Reads the arguments after the program name. --help and --version end the reading
// where they stand. Throws UsageError.
Options parseOptions(const std::vector<std::string>& args);

// The one-screen synopsis printed with a usage error, in language.
std::string usageText(int language);

// --help: the synopsis, the options, the output and the exit codes, in language.
std::string helpText(int language);

} // namespace kalderyn::cli
