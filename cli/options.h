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
    bool languageGiven = false; // --lang given; else the window program's saved choice counts
    bool json = false;
    std::string curvePath; // --curve: where the read curves go (SVG, or CSV for .csv); empty when not asked
    bool help = false;
    bool version = false;
};

// A command line that cannot be understood; what() says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name. --help and --version end the reading
// where they stand. Throws UsageError.
Options parseOptions(const std::vector<std::string>& args);

// The one-screen synopsis printed with a usage error.
std::string usageText();

// --help: the synopsis, the options, the output and the exit codes.
std::string helpText();

} // namespace kalderyn::cli
