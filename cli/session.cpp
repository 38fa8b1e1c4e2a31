/*
 * Carries one run from the checked options to an exit status. An optional search fills m_picks,
 * each test appends a report to m_tests, and the printed text, the JSON document and the curve
 * file are all made from those reports. runAll() fixes the order: the search before the tests that
 * read its picks, the curve file before the JSON document. The session passes itself to the search
 * and to the tests, and its progress(), folderEntered() and fileTaken() draw a single status line
 * on m_err or note a pick. That line is cleared before other text is written, also when run()
 * catches an error.
 */
#include "session.h"

#include "curveplot.h"
#include "json.h"
#include "messages.h"
#include "signalhold.h"
#include "terminaltext.h"

#include "core/commun.h"
#include "core/curve.h"
#include "core/errors.h"
#include "core/languages.h"
#include "core/results.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace kalderyn::cli {

namespace {

// The headings of the four size classes, as the search window shows them.
const std::array<std::string, 4> classHeadings = {
    "Fichier de 200 Ko à 500 Ko",
    "Fichier de 500 Ko à 1 Mo",
    "Fichier de 1 Mo à 5 Mo",
    "Fichier de 5 Mo à 20 Mo",
};

// Kept in French like the headings above; label() turns it into the language in force when it is
// printed.
const std::string notFoundText = "pas trouvé";

constexpr int progressWidth = 30;       // characters of the bar
constexpr std::size_t folderWidth = 60; // bytes of the folder shown while searching
// Least time in milliseconds between two drawings of the folder line.
constexpr std::uint32_t folderRedrawMs = 100;

// The end of text in at most width bytes, cut on a character boundary.
std::string tail(const std::string& text, std::size_t width)
{
    if (text.size() <= width)
        return text;
    // The three bytes added leave room for the dots: with 100 bytes and a width of 60, start is
    // 43, so 57 bytes are kept and the result has 60.
    std::size_t start = text.size() - width + 3;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. Skipping them keeps the cut from
    // starting inside one, at the price of a result up to a few bytes shorter than width.
    while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        ++start;
    return "..." + text.substr(start);
}

// What became of a test, as a stable word for scripts and a sentence for people.
enum class Outcome { Measured, TooFast, NoBytes, NoFiles };

// Sorts a test into exactly one outcome. The order of the checks matters: a speed wins over
// everything, and a test without files is told as such before the question of whether bytes were
// read comes up. What remains read something but got no speed.
Outcome outcomeOf(const core::RunReport& test)
{
    if (test.result.timed())
        return Outcome::Measured;
    if (test.files.empty())
        return Outcome::NoFiles;
    if (test.result.nothingRead())
        return Outcome::NoBytes;
    return Outcome::TooFast;
}

// These words are part of the JSON output that scripts read, so they stay the same in every
// language; the translated sentence goes beside them under "message".
const char* outcomeWord(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Measured:
        return "measured";
    case Outcome::TooFast:
        return "too_fast";
    case Outcome::NoBytes:
        return "no_bytes";
    case Outcome::NoFiles:
        return "no_files";
    }
    // Reached only by a value outside the enumeration; the switch has no default, which lets a
    // compiler warn when a new outcome is added without a word.
    return "measured";
}

// The sentence that tells a test gave no speed; empty for one that was measured.
std::string outcomeSentence(Outcome outcome, int number, core::Language language)
{
    // Only the too-fast sentence uses number, the test's place in the run counted from 1.
    switch (outcome) {
    case Outcome::Measured:
        return {};
    case Outcome::NoFiles:
        return std::string(core::say(core::texts::NoFileRead, language));
    case Outcome::NoBytes:
        return std::string(core::say(core::texts::NoByteRead, language));
    case Outcome::TooFast:
        return core::say(core::texts::ReadTooFast, language, {std::to_string(number)});
    }
    return {};
}

// The "kind" of a caveat in the JSON document, a fixed word like those of outcomeWord().
const char* caveatWord(core::Caveat::Kind kind)
{
    switch (kind) {
    case core::Caveat::Uncertainty:
        return "uncertainty";
    case core::Caveat::ProcessorBound:
        return "processor_bound";
    case core::Caveat::Holes:
        return "holes";
    case core::Caveat::DeviceShare:
        return "device_share";
    case core::Caveat::CacheKept:
        return "cache_kept";
    case core::Caveat::MemoryMedium: // a drive test's; a test of files never has it
        return "memory_medium";
    }
    return "uncertainty";
}

// A figure as shown with '.', "12.34", written as a JSON number with the same digits;
// null for anything else.
void figure(JsonWriter& json, const std::string& text)
{
    // The empty check has to come first, since back() on an empty string is undefined. "12.34"
    // passes; "12,34" fails on the comma, "12." on its last character and "1.2.3" on its second
    // point, and each of these becomes null. Callers therefore ask for their text with '.' and not
    // with the locale's separator.
    const bool number = !text.empty() && text.find_first_not_of("-0123456789.") == std::string::npos &&
                        std::isdigit(static_cast<unsigned char>(text.back())) &&
                        std::count(text.begin(), text.end(), '.') <= 1;
    number ? json.rawValue(text) : json.null();
}

} // namespace

// With --curve "-" the curve takes standard output for itself: m_plotOut keeps out, while all that
// goes to m_out, the JSON document included, moves to err, and the block-character row is turned
// off. The measurement and the search are built from the member m_services, because the parameter
// has been moved from; m_services must thus be declared before them in the class, as members are
// initialised in the order of their declaration.
Session::Session(const Options& options, char decimalSeparator, Services services, std::ostream& out, std::ostream& err,
                 StatusLine statusLine, bool utf8Terminal)
    : m_options(options), m_separator(decimalSeparator), m_services(std::move(services)),
      m_out(options.curvePath == "-" ? err : out), m_err(err), m_plotOut(out), m_statusLine(statusLine),
      m_utf8Terminal(utf8Terminal && options.curvePath != "-"),
      m_measurement(m_services.lister, m_services.reader, m_services.clock), m_search(m_services.lister)
{
}

// The only place where these two errors become an exit status. They can be thrown in the middle of
// a search or a test, with a status line still on screen, so it is cleared before the message is
// written. Other exceptions pass through to the caller.
int Session::run()
{
    try {
        return runAll();
    } catch (const core::IoError& e) {
        clearStatusLine();
        m_err << terminalText(errorMessage(e, language())) << '\n'; // the path, and maybe a system's text
        return ExitIoError;
    } catch (const core::ConvertError& e) {
        clearStatusLine();
        m_err << terminalText(errorMessage(e, language())) << '\n';
        return ExitIoError;
    }
}

// The French wording is the input of the translation, so changing a literal passed here changes
// what is looked up for every language.
std::string Session::label(const std::string& frenchText) const
{
    return core::TranslateText(frenchText, core::French, m_options.language);
}

int Session::runAll()
{
    // Asked before any search or test, so that a folder with a problem ends the run through
    // run()'s handler with nothing measured. The service is optional, and an empty answer means no
    // problem.
    if (m_services.folderProblem) {
        if (const std::string problem = m_services.folderProblem(m_options.path); !problem.empty())
            throw core::IoError(problem, m_options.path);
    }

    if (m_options.source == Options::Source::Search) {
        search();
        if (!m_options.json)
            printSearch();
    }

    // What "&Recommencer" does between two: the factor before goes to the earlier tests.
    for (int number = 1; number <= m_options.tests; ++number) {
        runTest();
        // A test without a speed ends the loop before it is printed or kept. It is therefore
        // always the last of m_tests, and every test before it is timed; averageText() and the
        // code below rely on this.
        if (!m_tests.back().result.timed())
            break;
        if (!m_options.json)
            printTest(m_tests.size() - 1);
        // After printTest(), which flushes, so that a message about the results store comes after
        // the figure it concerns.
        keep(m_tests.size() - 1);
    }

    // With 0 tests the loop does not run and m_tests is empty, so back() must not be reached; such
    // a run ends with ExitMeasured unless the curve fails.
    const bool notTimed = !m_tests.empty() && !m_tests.back().result.timed();
    // Told once, after every test, rather than after each.
    std::optional<core::Caveat> cacheKept;
    for (const core::RunReport& test : m_tests)
        for (const core::Caveat& caveat : core::caveatsOf(test))
            if (caveat.kind == core::Caveat::CacheKept)
                cacheKept = caveat;

    // Before the document: a run that ends with exit status 1 prints none.
    if (!m_options.curvePath.empty() && !writeCurve())
        return ExitIoError;

    if (m_options.json) {
        // Built in full before the hold begins, so that signals are held back only during the
        // write and the flush.
        const std::string document = jsonDocument();
        // Whole or not at all: a signal during the write ends the program after it.
        const SignalHold hold;
        m_out << document;
        m_out.flush();
    } else {
        m_out.flush();
    }
    if (cacheKept)
        m_err << core::caveatSentence(*cacheKept, m_options.language, m_separator) << '\n';
    if (notTimed) {
        // The loop stopped at the test that failed, so the size of m_tests is its number: two
        // timed tests and a third too fast give 3.
        m_err << terminalText(outcomeSentence(outcomeOf(m_tests.back()), static_cast<int>(m_tests.size()), language()))
              << '\n';
        return ExitNotTimed;
    }
    return ExitMeasured;
}

// Clears the mask and the picks first, so that nothing is left from an earlier search. The walk
// then reports to this session, where fileTaken() fills m_picks.
void Session::search()
{
    m_search.FoundMask = 0;
    core::ClearTestFiles(m_picks);
    m_search.searchfiles(core::folderMask(m_options.path), *this);
    clearStatusLine();
}

// After a search the source is made from m_picks, so search() must have run before the first test.
// keep() calls this too, so that the places recorded are those of the files tested.
core::FileTestSource Session::testSource() const
{
    return m_options.source == Options::Source::Folder ? core::FileTestSource::ofFolder(m_options.path)
                                                       : core::FileTestSource::ofPicks(m_picks);
}

void Session::runTest()
{
    // No real percentage is -1, so progress(0) draws the empty bar even when the last percentage
    // of the test before was 0.
    m_lastPercent = -1;
    progress(0);
    m_tests.push_back(core::runFileTest(m_measurement, testSource(), m_services.probes, *this));
    clearStatusLine();
}

// Empty for a test without a speed. The separator is a parameter because the screen uses the
// locale's and the JSON document always uses '.'.
std::string Session::factorText(std::size_t index, char separator) const
{
    const core::RunResult& result = m_tests[index].result;
    return result.timed() ? core::factorText(core::factorOf(result.speed), separator) : std::string();
}

// Empty for the first test, which has nothing to be averaged with. For index 2 the history holds
// the factors of tests 1 and 2, and the third is passed apart. The average is made from the
// factors as text, so all of them must be written with the same separator.
std::string Session::averageText(std::size_t index, char separator) const
{
    if (index == 0 || !m_tests[index].result.timed())
        return {};
    std::vector<std::string> history;
    for (std::size_t earlier = 0; earlier < index; ++earlier)
        history.push_back(factorText(earlier, separator));
    return core::averageText(history, factorText(index, separator), separator);
}

void Session::keep(std::size_t index)
{
    // Returning here leaves m_kept shorter than m_tests, which jsonDocument() allows for.
    if (!m_options.save || !m_services.keep)
        return;
    const core::StoredKind kind = m_options.source == Options::Source::Search ? core::StoredKind::FoundFiles
                                  : m_options.mediaFolder                     ? core::StoredKind::MediaFolder
                                                                              : core::StoredKind::Folder;
    core::StoredResult result =
        core::keptFileTest(m_tests[index], kind, static_cast<int>(index + 1), core::Program::CommandLine);
    const KeepOutcome outcome = m_services.keep(result, core::testPlaces(testSource()));
    // Sized to m_tests so that the same index names a test and its kept result.
    m_kept.resize(m_tests.size());
    m_kept[index] = keptResult(outcome, result);
    // Checked once, before both messages: a single call can tell of a store moved aside and of a
    // result not kept, but later tests repeat neither.
    if (m_keepTold)
        return;
    // Told once, on standard error: the figure above stands, kept or not.
    if (!outcome.movedAside.empty()) {
        m_err << terminalText(core::movedAsideText(outcome.movedAside, outcome.damaged,
                                                   static_cast<core::Language>(m_options.language), outcome.salvage))
              << '\n';
        m_keepTold = true;
    }
    if (outcome.problem != core::StoreProblem::None) {
        m_err << core::notKeptText(outcome.problem, static_cast<core::Language>(m_options.language)) << '\n';
        m_keepTold = true;
    }
}

void Session::printSearch() const
{
    for (int sizeClass = core::TestFilesSlots::First; sizeClass <= core::TestFilesSlots::Last; ++sizeClass) {
        const std::string& pick = m_picks[sizeClass];
        // Size classes count from 1 and the headings from 0. Only the pick goes through
        // terminalText(), as it is a file name and may hold anything.
        m_out << label(classHeadings[static_cast<std::size_t>(sizeClass - 1)]) << " : "
              << (pick.empty() ? label(notFoundText) : terminalText(pick)) << '\n';
    }
    m_out << core::say(m_search.FoundMask == core::AllClassesFound ? core::texts::AllFilesFound
                                                                   : core::texts::SomeFilesMissing,
                       language())
          << '\n';
}

void Session::printTest(std::size_t index) const
{
    const core::RunReport& test = m_tests[index];
    const int number = static_cast<int>(index + 1);
    // A blank line sets a test apart from the one before it, or from the search listing before the
    // first.
    if (number > 1 || m_options.source == Options::Source::Search)
        m_out << '\n';
    m_out << core::testNumberText(number) << '\n'
          << label("Résultat :") << ' ' << core::speedText(test.result.speed) << '\n'
          << label("Vitesse :") << ' ' << core::factorLabelText(factorText(index, m_separator)) << '\n';
    if (number >= 2) {
        m_out << label("Tests précédants :");
        const char* gap = " ";
        for (std::size_t earlier = 0; earlier < index; ++earlier) {
            m_out << gap << factorText(earlier, m_separator);
            gap = "  "; // the items hold decimal commas under many locales
        }
        m_out << '\n' << label("Moyenne :") << ' ' << averageText(index, m_separator) << '\n';
    }
    printCurve(test);
    printWarnings(test);
    m_out.flush();
}

void Session::printWarnings(const core::RunReport& test) const
{
    for (const core::Caveat& caveat : core::caveatsOf(test))
        if (caveat.kind != core::Caveat::CacheKept) // told once at the end
            m_out << terminalText(core::caveatSentence(caveat, m_options.language, m_separator)) << '\n';
}

// Columns of the block-character row of a test's curve.
constexpr std::size_t curveColumns = 40;

void Session::printCurve(const core::RunReport& test) const
{
    // The row is made of block characters, so it is left out where the terminal is not UTF-8 or
    // the curve takes standard output.
    if (!m_utf8Terminal)
        return;
    const std::vector<double> speeds = core::speedProfile(test.result.curves, curveColumns);
    const std::string row = curveBlocks(speeds);
    if (row.empty())
        return;
    // speeds must not be empty here, since the iterators are dereferenced below; the return on an
    // empty row stands before it.
    const auto [lowest, highest] = std::minmax_element(speeds.begin(), speeds.end());
    m_out << core::say(core::texts::CurveRow, language(),
                       {row, std::to_string(std::llround(*lowest)), std::to_string(std::llround(*highest))})
          << '\n';
}

// Returns false only when the file could not be written, which makes runAll() end with ExitIoError
// and print no JSON document.
bool Session::writeCurve()
{
    // Only tests that measured something: a run that measured nothing leaves the file
    // as it was (a good plot is not replaced by an empty one).
    std::vector<std::vector<core::FileCurve>> curves;
    for (const core::RunReport& test : m_tests)
        if (test.result.timed())
            curves.push_back(test.result.curves);
    const std::string& path = m_options.curvePath;
    if (curves.empty()) {
        const std::string where =
            path == "-" ? std::string(core::say(core::texts::StandardOutput, language())) : terminalText(path);
        m_err << core::say(core::texts::NoCurveWritten, language(), {where}) << '\n';
        // Nothing to write is no failure: the run goes on and its exit status comes from the
        // tests.
        return true;
    }
    const std::string content =
        curveIsCsv(m_options) ? core::curveCsv(curves) : curveSvg(curves, m_options.language, m_separator);
    if (path == "-") {
        m_plotOut << content;
        m_plotOut.flush();
        return true; // a failed standard output is told when the program ends
    }
    // An empty string means success. Without the service the write counts as failed, with a French
    // text that writeFailureText() receives along with the language.
    const std::string failure = m_services.writeFile ? m_services.writeFile(path, content) : "Écriture impossible";
    if (failure.empty())
        return true;
    m_err << writeFailureText(failure, path, language()) << '\n';
    return false;
}

// Builds the whole document as text and writes nothing itself. Numbers use '.' whatever the
// locale, and a figure that is not known is null, so that its key is still there.
std::string Session::jsonDocument() const
{
    JsonWriter json;
    beginDocument(json, m_options.source == Options::Source::Folder ? "folder" : "search");
    json.path("path", m_options.path);

    if (m_options.source == Options::Source::Search) {
        json.key("search");
        json.beginObject();
        json.key("found_mask");
        json.value(m_search.FoundMask);
        json.key("outcome");
        json.value(m_search.FoundMask == core::AllClassesFound ? "all_found"
                   : m_search.FoundMask == 0                   ? "none_found"
                                                               : "some_missing");
        json.key("message");
        json.value(core::say(m_search.FoundMask == core::AllClassesFound ? core::texts::AllFilesFound
                                                                         : core::texts::SomeFilesMissing,
                             language()));
        json.key("picks");
        json.beginArray();
        for (int sizeClass = core::TestFilesSlots::First; sizeClass <= core::TestFilesSlots::Last; ++sizeClass) {
            json.beginObject();
            json.key("class");
            json.value(sizeClass);
            json.key("heading");
            json.value(label(classHeadings[static_cast<std::size_t>(sizeClass - 1)]));
            // A class without a pick keeps its entry, with a null path, so that the array has one
            // for each class.
            if (m_picks[sizeClass].empty()) {
                json.key("path");
                json.null();
            } else {
                json.path("path", m_picks[sizeClass]);
            }
            json.endObject();
        }
        json.endArray();
        json.endObject();
    }

    std::string lastAverage;
    json.key("tests");
    json.beginArray();
    for (std::size_t index = 0; index < m_tests.size(); ++index) {
        const core::RunReport& test = m_tests[index];
        const int number = static_cast<int>(index + 1);
        const bool timed = test.result.timed();
        json.beginObject();
        json.key("number");
        json.value(number);
        json.key("timed");
        json.value(timed);
        json.key("bytes");
        json.value(test.result.bytes);
        json.key("ms");
        json.value(test.result.ms);
        json.key("ko_s");
        timed ? json.value(test.result.speed) : json.null();
        const core::Precision precision = core::precisionOf(test.result, test.files.size(), test.deviceBytes);
        json.key("ns");
        json.value(test.result.ns);
        json.key("ko_s_exact");
        precision.speedExact ? json.value(*precision.speedExact, 3) : json.null();
        json.key("uncertainty_percent");
        precision.uncertaintyPercent ? json.value(*precision.uncertaintyPercent, 3) : json.null();
        json.key("cpu_ms");
        json.value(precision.cpuMs, 3);
        json.key("device_bytes");
        test.deviceBytes ? json.value(*test.deviceBytes) : json.null();
        json.key("speed_text");
        timed ? json.value(core::speedText(test.result.speed)) : json.null();
        json.key("x");
        timed ? figure(json, factorText(index, '.')) : json.null();
        const std::string average = averageText(index, '.');
        json.key("average_x");
        figure(json, average);
        // Keeps the last average there was: when tests 1 and 2 are timed and test 3 is not, the
        // run's "average_x" is that of test 2. With a single test it stays empty and figure()
        // writes null.
        if (!average.empty())
            lastAverage = average;
        const Outcome outcome = outcomeOf(test);
        json.key("outcome");
        json.value(outcomeWord(outcome));
        json.key("message");
        if (const std::string sentence = outcomeSentence(outcome, number, language()); sentence.empty())
            json.null();
        else
            json.value(sentence);
        json.key("caveats");
        json.beginArray();
        for (const core::Caveat& caveat : core::caveatsOf(test)) {
            json.beginObject();
            json.key("kind");
            json.value(caveatWord(caveat.kind));
            json.key("message");
            json.value(core::caveatSentence(caveat, m_options.language, '.'));
            json.endObject();
        }
        json.endArray();
        json.key("files");
        json.beginArray();
        for (std::size_t i = 0; i < test.files.size(); ++i) {
            const core::FileTiming& file = test.files[i];
            json.beginObject();
            json.path("path", file.path);
            json.key("bytes");
            json.value(file.bytes); // read, the figure the speed is made of
            // Present only when the bytes read differ from the size listed.
            if (file.listedBytes != file.bytes) {
                json.key("listed_bytes");
                json.value(file.listedBytes);
            }
            json.key("ms");
            json.value(static_cast<std::uint64_t>(file.ms));
            json.key("ns");
            json.value(file.ns);
            json.key("allocated_bytes");
            // allocated, like the curves below, may hold fewer entries than files, so the index is
            // checked before it is used.
            i < test.allocated.size() && test.allocated[i] ? json.value(*test.allocated[i]) : json.null();
            json.key("cache_dropped");
            file.cacheKnown ? json.value(file.cacheDropped) : json.null();
            json.key("curve");
            curveValue(json, i < test.result.curves.size() ? std::span(test.result.curves[i].samples)
                                                           : std::span<const core::CurveSample>{});
            json.endObject();
        }
        json.endArray();
        // m_kept is empty when nothing is saved, and has no entry for an untimed last test; both
        // are passed as no value.
        keptValue(json, index < m_kept.size() ? m_kept[index] : std::nullopt);
        json.endObject();
    }
    json.endArray();
    json.key("average_x");
    figure(json, lastAverage);
    json.endObject();
    return json.text();
}

void Session::progress(int percent)
{
    // Repeated calls with the same percentage draw nothing.
    if (m_statusLine == StatusLine::None || percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    // The clamp also protects the lengths below: at most 30 marks and three digits, so neither
    // unsigned subtraction can go below zero.
    const int clamped = std::clamp(percent, 0, 100);
    // Integer division rounds down: 50 gives 15 marks, 99 gives 29, and only 100 fills the bar.
    const auto filled = static_cast<std::size_t>(clamped * progressWidth / 100);
    const std::string percentText = std::to_string(clamped);
    drawStatusLine(label("Veuillez patienter ...") + " [" + std::string(filled, '#') +
                   std::string(static_cast<std::size_t>(progressWidth) - filled, '-') + "] " +
                   std::string(3 - percentText.size(), ' ') + percentText + " %");
}

void Session::folderEntered(const std::string& folder)
{
    if (m_statusLine == StatusLine::None)
        return;
    // Redrawing for every folder of a large volume would cost more than the walk.
    const std::uint32_t now = m_services.clock.GetTickCount();
    // The first folder is drawn at once, as no line is shown yet. After a drawing at 1000 ms, a
    // folder at 1099 is skipped and one at 1100 is drawn.
    if (m_statusLineShown && now - m_lastFolderDraw < folderRedrawMs)
        return;
    m_lastFolderDraw = now;
    // Cut after terminalText(), so that the width holds for the text as shown.
    drawStatusLine(label("Recherche :") + ' ' + tail(terminalText(folder), folderWidth));
}

void Session::fileTaken(int sizeClass, const std::string& path)
{
    // A later file of the same class replaces the earlier one.
    m_picks[sizeClass] = path;
}

void Session::clearStatusLine()
{
    // Makes the call harmless when nothing is drawn, so callers need not check.
    if (!m_statusLineShown)
        return;
    if (m_statusLine == StatusLine::Escapes)
        m_err << "\r\033[K";
    else
        m_err << '\r' << std::string(m_statusColumns, ' ') << '\r';
    m_err << std::flush;
    m_statusLineShown = false;
    m_statusColumns = 0;
}

void Session::drawStatusLine(const std::string& text)
{
    // Counts the bytes that begin a UTF-8 character, one column each: "é" is two bytes but one
    // column.
    const auto columns = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    m_err << '\r';
    if (m_statusLine == StatusLine::Escapes)
        m_err << "\033[K" << text;
    else // what is left of a longer line before is covered with blanks
        m_err << text << std::string(m_statusColumns > columns ? m_statusColumns - columns : 0, ' ');
    m_err << std::flush;
    m_statusLineShown = true;
    m_statusColumns = columns;
}

} // namespace kalderyn::cli
