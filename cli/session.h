// One invocation of kalderyn-cli once its arguments are read: the search, the
// tests in a row, and what is written on standard output and standard error.
#pragma once

#include "json.h"
#include "options.h"

#include "core/catalogue.h"
#include "core/caveats.h"
#include "core/filetest.h"
#include "core/interfaces.h"
#include "core/measure.h"
#include "core/search.h"
#include "core/stored.h"

#include <array>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kalderyn::cli {

enum ExitCode : int {
    ExitMeasured = 0,
    ExitIoError = 1,
    ExitBadArguments = 2,
    ExitNotTimed = 3, // too fast to time, or nothing read: no speed exists
    // (4 is ExitStore, history.h.) A drive test ended at a read error after measuring
    // something: the partial result is written, marked cut, with the error.
    ExitReadErrorPartial = 5,
    // (6 is ExitDamaged, surface.h.) A drive test, or a surface scan before its first read,
    // stopped by Ctrl-C, SIGTERM or SIGHUP: 128 + SIGINT, as a shell says of such a command.
    ExitStopped = 130,
};

using KeepOutcome = core::KeepOutcome;

struct Services {
    core::DirectoryLister& lister;
    core::FileReader& reader;
    core::TickClock& clock;
    // The French error text when path is not a folder that can be listed, else empty.
    std::function<std::string(const std::string& path)> folderProblem;
    // The device's counter and each file's allocated bytes, for the caveats.
    core::VolumeProbes probes;
    // Writes a file the user named; empty, or the French text of the failure.
    std::function<std::string(const std::string& path, const std::string& content)> writeFile;
    // Keeps a finished test: sets its date and the volume of the first of places
    // (mount point, label, UUID), then writes it. Empty: nothing is kept.
    std::function<KeepOutcome(core::StoredResult& result, const std::vector<std::string>& places)> keep = {};
};

// How the progress and the folder being searched are shown on standard error.
enum class StatusLine {
    None,    // not a terminal: nothing is drawn
    Plain,   // a terminal that takes no escape sequence (TERM=dumb, NO_COLOR): a line
             // rewritten after a carriage return and blanked with spaces
    Escapes, // a terminal: the line is also cleared with ESC [ K
};

class Session : private core::RunListener, private core::SearchListener {
public:
    // options.source is Folder or Search (the default source is resolved before).
    // utf8Terminal: standard output is a terminal that shows UTF-8, so each result is
    // followed by its read curve in block characters. With --curve -, out carries the
    // plot alone and the text goes to err.
    Session(const Options& options, char decimalSeparator, Services services, std::ostream& out, std::ostream& err,
            StatusLine statusLine, bool utf8Terminal = false);

    // Runs everything and returns the exit status.
    int run();

private:
    int runAll();
    void search();
    void runTest();
    void printSearch() const;
    // The test of m_tests at index (its number less one).
    void printTest(std::size_t index) const;
    void printWarnings(const core::RunReport& test) const;
    void printCurve(const core::RunReport& test) const;
    bool writeCurve();
    void keep(std::size_t index);
    core::FileTestSource testSource() const;
    // The factor of the test at index, and the average of it and the tests before it
    // (empty for the first, and for one not timed), with separator.
    std::string factorText(std::size_t index, char separator) const;
    std::string averageText(std::size_t index, char separator) const;
    std::string jsonDocument() const;
    std::string label(const std::string& frenchText) const;
    core::Language language() const { return static_cast<core::Language>(m_options.language); }

    void progress(int percent) override;
    void folderEntered(const std::string& folder) override;
    void fileTaken(int sizeClass, const std::string& path) override;
    void clearStatusLine();
    void drawStatusLine(const std::string& text);

    Options m_options;
    char m_separator;
    Services m_services;
    std::ostream& m_out; // the text: standard output, or standard error with --curve -
    std::ostream& m_err;
    std::ostream& m_plotOut; // standard output, for --curve -
    StatusLine m_statusLine;
    std::size_t m_statusColumns = 0; // of the status line drawn last
    bool m_utf8Terminal;

    core::Measurement m_measurement;
    core::FileSearch m_search;
    core::TestFilesSlots m_picks;
    std::vector<core::RunReport> m_tests;          // test n° i + 1 at i
    std::vector<std::optional<KeptResult>> m_kept; // as m_tests: where each was kept
    bool m_keepTold = false;                       // the store's trouble is told once
    bool m_statusLineShown = false;
    int m_lastPercent = -1;
    std::uint32_t m_lastFolderDraw = 0; // ms tick
};

} // namespace kalderyn::cli
