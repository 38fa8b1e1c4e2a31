/*
 * Lists, shows, compares, exports and forgets kept results, writing them as terminal lines, JSON,
 * CSV or curves. One Command serves one run: run() dispatches to a method that opens the store,
 * and what opening found gathers in the shared m_notice, told on the error stream once the command
 * ends. A StoreError thrown on the way reaches run(), which turns it into a sentence and
 * ExitStore. JSON passes through ResultsDocument, whose constructor, add() and end() must come in
 * that order because together they open and close one array; take() may drain the text between
 * them.
 */
#include "history.h"

#include "curveplot.h"
#include "json.h"
#include "messages.h"
#include "surface.h"
#include "terminaltext.h"

#include "core/catalogue.h"
#include "core/caveats.h"
#include "core/comparison.h"
#include "core/curve.h"
#include "core/drivescan.h"
#include "core/languages.h"
#include "core/results.h"
#include "core/surfacereport.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>

namespace kalderyn::cli {

namespace {

using core::StoredResult;
namespace texts = core::texts;

// Columns of a terminal line: UTF-8 continuation bytes take none.
std::size_t columns(const std::string& text)
{
    // A continuation byte has the bits 10 at its top. "é" is C3 A9: C3 & C0 is C0 and counts, A9 &
    // C0 is 80 and does not, so it takes one column where size() would say two.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padLeft(const std::string& text, std::size_t width)
{
    const std::size_t used = columns(text);
    // The test comes before the subtraction because both numbers are unsigned: 5 - 7 would wrap to
    // a huge count of spaces. A text wider than its column is returned whole, pushing the rest of
    // the line to the right rather than losing characters.
    return used >= width ? text : std::string(width - used, ' ') + text;
}

std::string padRight(const std::string& text, std::size_t width)
{
    // Measured in columns rather than bytes, so that accented words from the translations line up
    // with plain ones.
    const std::size_t used = columns(text);
    return used >= width ? text : text + std::string(width - used, ' ');
}

// The kept result's line of --history and --compare; the place last, as long as it is.
// Every text read from the store goes through terminalText: the file may have been made
// by anyone.
std::string resultLine(const StoredResult& result, core::Language language, char separator)
{
    // An access test's figure is a time, in ms, where the others give Ko / s; it has no X.
    const std::string figure =
        result.access ? core::accessFigureText(*result.access, separator) : std::to_string(result.speed);
    // A surface scan's verdict beside its figure (the rate of its reads).
    const std::string verdict = result.surface ? core::surfaceVerdictName(result.surface->verdict, language) : "";
    // The widths 5, 18, 9, 8 and 10 are those of headingLine and must change with it. The date is
    // not padded here, while its heading is padded to 19. An absent factor or verdict still fills
    // its column with spaces, which keeps the place aligned.
    return padLeft(std::to_string(result.id), 5) + "  " + terminalText(core::shownDate(result.takenUtc)) + "  " +
           padRight(core::kindText(result.kind, language), 18) + padLeft(figure, 9) + "  " +
           padLeft(result.access ? "" : core::shownFactor(result.factor, separator), 8) + "  " + padRight(verdict, 10) +
           "  " + terminalText(result.place());
}

// Repeats the widths and gaps of resultLine, column for column. Nothing separates the kind from
// the speed in either function: the gap there comes from their padding.
std::string headingLine(core::Language language)
{
    return padLeft(std::string(say(texts::HistoryNumber, language)), 5) + "  " +
           padRight(std::string(say(texts::HistoryDate, language)), 19) + "  " +
           padRight(std::string(say(texts::HistoryKind, language)), 18) + padLeft("Ko / s", 9) + "  " +
           padLeft("X", 8) + "  " + padRight(std::string(say(texts::SurfaceVerdictLabel, language)), 10) + "  " +
           std::string(say(texts::HistoryPlace, language));
}

// A kept surface scan: its verdict and how it read; in full, its buckets, map, areas
// and files at risk too.
void surfaceObject(JsonWriter& json, const core::StoredSurface& surface, bool full)
{
    json.beginObject();
    json.key("verdict");
    json.value(core::surfaceVerdictWord(surface.verdict));
    json.key("read_path");
    json.value(core::readPathWord(surface.path));
    json.key("block_bytes");
    json.value(std::uint64_t{surface.blockBytes});
    json.key("medium_bytes");
    json.value(surface.mediumBytes);
    json.key("readable_bytes");
    json.value(surface.readableBytes);
    json.key("spin_up_ms");
    // Null when no spin-up time was kept, which a reader can tell apart from a measured 0.
    surface.spinUpMs ? json.value(*surface.spinUpMs, 3) : json.null();
    if (full) {
        json.key("buckets");
        bucketsJson(json, surface.buckets);
        json.key("map");
        json.beginArray();
        for (const core::MapBlock& block : surface.map) {
            json.beginObject();
            json.key("position_bytes");
            json.value(block.position);
            json.key("bytes");
            json.value(block.bytes);
            json.key("status");
            // The status enumerator's value is itself a character, so the document carries a
            // string of one character; a number would come out if the cast to char were dropped.
            json.value(std::string(1, static_cast<char>(block.status)));
            json.endObject();
        }
        json.endArray();
        json.key("unreadable");
        areasJson(json, surface.unreadable);
        json.key("slow");
        areasJson(json, surface.slow);
        json.key("recovered");
        areasJson(json, surface.recovered);
        json.key("files_at_risk");
        filesAtRiskJson(json, surface.files);
    }
    json.endObject();
}

// Writes the same keys for each kind of result, with null for a part it lacks, so readers need not
// test for missing keys. full adds caveats, files and the details of a surface scan; language and
// separator matter just for the caveat sentences.
void resultObject(JsonWriter& json, const StoredResult& result, bool full, core::Language language, char separator)
{
    json.beginObject();
    json.key("id");
    json.value(result.id);
    json.key("taken_utc");
    json.value(result.takenUtc);
    json.key("program");
    json.value(result.program);
    json.key("program_version");
    json.value(result.version);
    json.key("kind");
    json.value(core::kindName(result.kind));
    // An unknown place is null, as every unknown of the document.
    for (const auto& [key, text] : {std::pair<const char*, const std::string*>{"mount_point", &result.mountPoint},
                                    {"label", &result.label},
                                    {"uuid", &result.uuid}}) {
        // An empty string is how an unknown place is held. The key is written by hand in this
        // branch because json.path writes key and value together.
        if (text->empty()) {
            json.key(key);
            json.null();
        } else {
            json.path(key, *text);
        }
    }
    json.key("drive");
    if (result.drive.empty()) {
        json.null();
    } else {
        json.beginObject();
        json.path("name", result.drive);
        json.endObject();
    }
    json.key("test_number");
    json.value(result.testNumber);
    json.key("bytes");
    json.value(result.bytes);
    json.key("ms");
    json.value(result.ms);
    json.key("ns");
    json.value(result.ns);
    json.key("ko_s");
    // An access test has no speed: its figure is a time.
    result.access ? json.null() : json.value(result.speed);
    json.key("x");
    // The text kept is the one shown, with a point: written as it stands when it is a
    // number as JSON writes one, null otherwise.
    if (!result.access && core::storedNumber(result.factor))
        json.rawValue(result.factor);
    else
        json.null();
    json.key("ko_s_exact");
    // Written with three decimals, or null both when no exact speed was kept and when the result
    // is an access test, as for the rounded speed above.
    result.speedExact && !result.access ? json.value(*result.speedExact, 3) : json.null();
    json.key("access");
    if (result.access) {
        const core::StoredAccess& a = *result.access;
        json.beginObject();
        // The first pair spells out its type and the braced rows after it take theirs from it, so
        // whichever row stands first must keep the full form.
        for (const auto& [key, ms] : {std::pair<const char*, double>{"average_ms", a.averageMs},
                                      {"lowest_ms", a.lowestMs},
                                      {"highest_ms", a.highestMs},
                                      {"third_stroke_ms", a.thirdStrokeMs},
                                      {"full_stroke_ms", a.fullStrokeMs}}) {
            json.key(key);
            json.value(ms, 3);
        }
        json.endObject();
    } else {
        json.null();
    }
    json.key("scan");
    // A result that is not a scan gets null here, so the key is present either way.
    if (result.scan) {
        const core::StoredScan& scan = *result.scan;
        json.beginObject();
        json.key("mode");
        json.value(core::scanModeName(scan.mode));
        for (const auto& [key, koS] : {std::pair<const char*, double>{"start_ko_s", scan.startKoS},
                                       {"end_ko_s", scan.endKoS},
                                       {"lowest_ko_s", scan.lowestKoS},
                                       {"highest_ko_s", scan.highestKoS}}) {
            json.key(key);
            json.value(koS, 3);
        }
        json.key("pattern");
        json.value(core::patternName(scan.pattern));
        json.key("fit");
        json.value(scan.fit, 3);
        json.key("spin_up_ms");
        scan.spinUpMs ? json.value(*scan.spinUpMs, 3) : json.null();
        json.endObject();
    } else {
        json.null();
    }
    json.key("surface");
    if (result.surface)
        surfaceObject(json, *result.surface, full);
    else
        json.null();
    // The long parts are left to full documents: --show and the export ask for them, --history and
    // --compare do not.
    if (full) {
        json.key("caveats");
        json.beginArray();
        for (const core::Caveat& caveat : result.caveats)
            json.value(core::caveatSentence(caveat, language, separator));
        json.endArray();
        json.key("files");
        json.beginArray();
        for (const core::StoredFile& file : result.files) {
            json.beginObject();
            json.path("path", file.path);
            json.key("bytes");
            json.value(file.bytes);
            json.key("listed_bytes");
            json.value(file.listedBytes);
            json.key("ms");
            json.value(static_cast<std::uint64_t>(file.ms));
            json.key("ns");
            json.value(file.ns);
            json.key("cache_dropped");
            json.value(file.cacheDropped);
            json.key("curve");
            curveValue(json, file.curve);
            json.endObject();
        }
        json.endArray();
    }
    json.endObject();
}

// What --compare found, one object per result after the first: its difference to the
// first, or why there is none, and for surface scans of one medium what changed.
void comparisonValue(JsonWriter& json, const std::vector<StoredResult>& results,
                     const std::vector<core::Comparison>& comparisons)
{
    json.beginArray();
    // Starts at 1 because result 0 is the one the others are compared with; comparisons is indexed
    // like results. Results 4, 7 and 9 give two objects, with ids 7 and 9, and a single result
    // gives an empty array. The second bound stops the loop if fewer comparisons were passed.
    for (std::size_t i = 1; i < results.size() && i < comparisons.size(); ++i) {
        const core::Comparison& comparison = comparisons[i];
        json.beginObject();
        json.key("id");
        json.value(results[i].id);
        json.key("difference_percent");
        comparison.differencePercent ? json.value(*comparison.differencePercent, 3) : json.null();
        json.key("reason");
        comparison.reason ? json.value(core::compareReasonWord(*comparison.reason)) : json.null();
        json.key("surface");
        if (comparison.surface) {
            const core::SurfaceComparison& surface = *comparison.surface;
            const core::SurfaceChanges& changes = surface.changes;
            json.beginObject();
            // Both ids are written, so the reader knows which scan the changes start from without
            // relying on the order of the results.
            json.key("earlier_id");
            json.value(surface.earlierId);
            json.key("later_id");
            json.value(surface.laterId);
            json.key("became_unreadable");
            areasJson(json, changes.newlyUnreadable);
            json.key("became_slow");
            areasJson(json, changes.newlySlow);
            json.key("files_hit");
            filesAtRiskJson(json, changes.worse);
            json.key("readable_again");
            areasJson(json, changes.readableAgain);
            json.key("no_longer_slow");
            areasJson(json, changes.noLongerSlow);
            json.key("files_less_hit");
            filesAtRiskJson(json, changes.better);
            json.endObject();
        } else {
            json.null();
        }
        json.endObject();
    }
    json.endArray();
}

// The results document, written piece by piece: its head, each result as it comes, its end.
class ResultsDocument {
public:
    // Leaves the document's object and the results array open. The text is valid JSON once end()
    // has closed both, even if no result was added.
    ResultsDocument(bool full, core::Language language, char separator)
        : m_full(full), m_language(language), m_separator(separator)
    {
        beginDocument(m_json, "results", "document");
        m_json.key("results");
        m_json.beginArray();
    }
    void add(const StoredResult& result) { resultObject(m_json, result, m_full, m_language, m_separator); }
    // Hands over what has been written since the last call. The pieces must be joined in the order
    // they were taken, followed by the one end() returns.
    std::string take() { return m_json.takeText(); }
    // comparisons: --compare's, after the results; none for the other commands.
    std::string end(const std::vector<StoredResult>* results = nullptr,
                    const std::vector<core::Comparison>* comparisons = nullptr)
    {
        m_json.endArray();
        // Both pointers are needed. Without them the "comparison" key is left out altogether, not
        // written as null.
        if (results && comparisons) {
            m_json.key("comparison");
            comparisonValue(m_json, *results, *comparisons);
        }
        m_json.endObject();
        return m_json.takeText();
    }

private:
    JsonWriter m_json;
    bool m_full;
    core::Language m_language;
    char m_separator;
};

// Holds the options, services and streams by reference, so they must outlive the object. The
// notice and its told flag are state of a single run, shared by the methods that open the store
// and those that report on it.
class Command {
public:
    Command(const Options& options, char separator, const HistoryServices& services, std::ostream& out,
            std::ostream& err)
        : m_options(options), m_language(static_cast<core::Language>(options.language)), m_separator(separator),
          m_services(services), m_out(out), m_err(err)
    {
    }

    int run()
    {
        try {
            // The notice is told after the command's own output, since it is the command that
            // opens the store and fills it in.
            const int status = dispatch();
            tellNotice();
            return status;
        } catch (const platform::StoreError& e) {
            // Comes before tell(): for a store that is too new, tell() stays silent when the
            // notice already says so, and the user would otherwise be left without that line.
            tellNotice();
            tell(e.problem());
            return ExitStore;
        }
    }

private:
    std::string said(const core::Text& text) const { return std::string(say(text, m_language)); }
    std::string said(const core::Text& text, std::initializer_list<std::string_view> arguments) const
    {
        return say(text, m_language, arguments);
    }
    // True for the two commands that change the store. It picks between "unchanged" and
    // "unreadable" in the failure messages, so another command that writes must be added here.
    bool writing() const
    {
        return m_options.command == Options::Command::Forget || m_options.command == Options::Command::ForgetAll;
    }

    // Why the kept results could not be read or changed, in the user's language: never
    // the database's own English.
    void tell(core::StoreProblem problem)
    {
        if (problem == core::StoreProblem::Newer) {
            // Said once: opening has told it already when it found the file newer.
            if (!m_notice.newer)
                m_err << core::newerStoreText(m_language) << '\n';
            return;
        }
        const std::string why = core::storeFailureText(problem, writing(), m_language);
        m_err << said(writing() ? texts::StoreUnchanged : texts::StoreUnreadable, {why}) << ' '
              << terminalText(m_services.where.path()) << '\n';
    }

    // What opening found (a file moved aside, a newer one), said once.
    void tellNotice()
    {
        if (m_noticeTold)
            return;
        m_noticeTold = true;
        for (const std::string& line : core::storeNoticeTexts(m_notice, m_language))
            m_err << terminalText(line) << '\n';
    }

    // Runs read on the kept results (nullptr when none is kept yet).
    void reading(const std::function<void(platform::ResultStore*)>& read)
    {
        // read receives a null pointer rather than an error when there is no store, so the
        // callbacks test it before use.
        platform::readStore(m_services.where, m_notice, read);
    }

    void noSuchResult(std::int64_t id) { m_err << said(texts::NoResultNumbered, {std::to_string(id)}) << '\n'; }

    // The results of m_options.ids, in that order; the numbers not kept are said.
    bool fetch(std::vector<StoredResult>& results)
    {
        bool all = true;
        reading([&](platform::ResultStore* store) {
            // Results and flag are reset inside the callback, so that if readStore runs it again
            // the second pass replaces the first instead of adding to it.
            results.clear();
            all = true;
            for (const std::int64_t id : m_options.ids) {
                // Without a store, each number asked for counts as not kept.
                std::optional<StoredResult> result = store ? store->get(id) : std::nullopt;
                if (!result) {
                    all = false;
                    continue;
                }
                results.push_back(std::move(*result));
            }
        });
        // The missing numbers are worked out after the reading, outside the callback, so a
        // repeated read cannot print them twice. With ids 4, 9 and 7 where 9 is not kept, results
        // holds 4 and 7, one line names 9, and the function returns false.
        for (const std::int64_t id : m_options.ids)
            if (std::none_of(results.begin(), results.end(), [id](const StoredResult& r) { return r.id == id; }))
                noSuchResult(id);
        return all;
    }

    std::vector<StoredResult> listed()
    {
        std::vector<StoredResult> results;
        // Assigning replaces the whole list, so a repeated read leaves no duplicates. The place
        // from the options goes to the store as the filter.
        reading([&](platform::ResultStore* store) {
            results = store ? store->list({m_options.place}) : std::vector<StoredResult>{};
        });
        return results;
    }

    int dispatch()
    {
        switch (m_options.command) {
        case Options::Command::History:
            return history();
        case Options::Command::Show:
            return show();
        case Options::Command::Compare:
            return compare();
        case Options::Command::Export:
            return exportResults();
        case Options::Command::Forget:
        case Options::Command::ForgetAll:
            return forget();
        // Measuring is not a command on kept results; it falls out of the switch to ExitStore.
        // There is no default label, so a compiler that checks switches over enumerations can
        // point out a command left unhandled.
        case Options::Command::Measure:
            break;
        }
        return ExitStore;
    }

    int history()
    {
        const std::vector<StoredResult> results = listed();
        // The JSON form comes before the test for an empty list: with nothing kept, a script still
        // gets a document with an empty array, and a person gets a sentence. Both exit with 0.
        if (m_options.json) {
            m_out << resultsJson(results, false, m_language, m_separator);
            return 0;
        }
        if (results.empty()) {
            m_out << said(texts::NoResultKept) << '\n';
            return 0;
        }
        m_out << headingLine(m_language) << '\n';
        for (const StoredResult& result : results)
            m_out << resultLine(result, m_language, m_separator) << '\n';
        return 0;
    }

    int show()
    {
        std::vector<StoredResult> results;
        const bool all = fetch(results);
        // The results found are shown even if others are missing, and the exit status tells of the
        // gap. In JSON, nothing goes to standard output when none was found.
        if (!m_options.json) {
            for (const StoredResult& result : results)
                printFull(result);
        } else if (!results.empty()) {
            m_out << resultsJson(results, true, m_language, m_separator);
        }
        return all ? 0 : ExitStore;
    }

    void printFull(const StoredResult& result)
    {
        const auto line = [&](const core::Text& label, const std::string& value) {
            m_out << terminalText(core::reportRowLine({said(label), value}, m_language)) << '\n';
        };
        m_out << said(texts::ResultNumbered, {std::to_string(result.id)}) << '\n';
        // Every value read from the store is made safe for the terminal here.
        const auto print = [&](bool figures) {
            for (const core::ResultRow& row : core::storedResultRows(result, figures, m_language, m_separator))
                m_out << terminalText(core::reportRowLine(row, m_language)) << '\n';
        };
        // The descriptive rows come first, then the test number and speed, then the rows of
        // figures through print(true). For a surface scan, its report takes the place of that
        // second pass.
        print(false);
        m_out << core::testNumberText(result.testNumber) << '\n';
        if (!result.access)
            m_out << core::TranslateText("Résultat :", core::French, m_language) << ' ' << core::speedText(result.speed)
                  << '\n'
                  << core::TranslateText("Vitesse :", core::French, m_language) << ' '
                  << core::factorLabelText(core::shownFactor(result.factor, m_separator)) << '\n';
        if (result.surface) {
            // As the scan showed it when it ended, laid out by the same function.
            const core::KeptSurface kept = core::keptSurfaceOf(*result.surface);
            // A result with files is named by the path of its first one; without files, the
            // drive's name stands in.
            const std::string device = result.files.empty() ? result.drive : result.files.front().path;
            m_out << surfaceText(kept.result, kept.risk, device, m_language, m_separator);
        } else {
            print(true);
        }
        if (result.speedExact)
            line(texts::ResultExactSpeed, core::decimalText(*result.speedExact, 3, m_separator) + " Ko / s");
        for (const core::StoredFile& file : result.files)
            m_out << "  " << terminalText(file.path) << "  "
                  << said(texts::ResultFileBytes, {std::to_string(file.bytes), std::to_string(file.ms)}) << '\n';
        for (const core::Caveat& caveat : result.caveats)
            m_out << terminalText(core::caveatSentence(caveat, m_language, m_separator)) << '\n';
        if (m_services.utf8Terminal) {
            // Drawn just for a UTF-8 terminal, since the row is made of block characters. An empty
            // row, from a result with no curve to draw, prints nothing.
            const std::string row = curveBlocks(core::speedProfile(result.curves(), 40));
            if (!row.empty())
                m_out << core::reportRowLine({said(texts::ResultCurve), row}, m_language) << '\n';
        }
    }

    int compare()
    {
        std::vector<StoredResult> results;
        const bool all = fetch(results);
        // Ends before any heading or document is written; fetch has already named the missing
        // numbers on the error stream.
        if (results.empty())
            return ExitStore;
        const std::vector<core::Comparison> comparisons = core::compareResults(results);
        if (m_options.json) {
            m_out << resultsJson(results, false, m_language, m_separator, &comparisons);
        } else {
            m_out << headingLine(m_language) << "  " << said(texts::HistoryDifference) << '\n';
            for (std::size_t i = 0; i < results.size(); ++i) {
                // comparisons[i] is read without a bounds check, so compareResults must return one
                // entry per result, the first included. An empty text adds no trailing spaces.
                const std::string difference = core::comparisonText(comparisons[i], m_language, m_separator);
                m_out << resultLine(results[i], m_language, m_separator)
                      << (difference.empty() ? "" : "  " + difference) << '\n';
            }
            // Surface scans of one medium: what became unreadable or slow since the earlier.
            for (const core::Comparison& comparison : comparisons) {
                if (!comparison.surface)
                    continue;
                const core::SurfaceComparison& surface = *comparison.surface;
                m_out << '\n';
                for (const std::string& text : core::surfaceChangesLines(surface.changes, surface.earlierId,
                                                                         surface.mediumBytes, m_language, m_separator))
                    m_out << terminalText(text) << '\n';
            }
        }
        // Runs after either form of output, so --curve works alongside both the table and the
        // JSON. A failed write gives ExitStore although the comparison has been shown.
        if (!m_options.curvePath.empty()) {
            // One group of curves per result, in the order of the results, so that the CSV or the
            // plot can keep them apart.
            std::vector<std::vector<core::FileCurve>> curves;
            for (const StoredResult& result : results)
                curves.push_back(result.curves());
            const std::string& path = m_options.curvePath;
            const std::string content =
                curveIsCsv(m_options) ? core::curveCsv(curves) : curveSvg(curves, m_language, m_separator);
            if (path == "-")
                m_out << content;
            else if (!writeUserFile(path, content))
                return ExitStore;
        }
        return all ? 0 : ExitStore;
    }

    bool writeUserFile(const std::string& path, const std::string& content)
    {
        // The writer returns an empty string for success and the reason otherwise. When no writer
        // was supplied, the fixed text makes the call end as a failed write.
        const std::string failure = m_services.writeFile ? m_services.writeFile(path, content) : "Écriture impossible";
        return told(failure, path);
    }

    bool told(const std::string& failure, const std::string& path)
    {
        if (failure.empty())
            return true;
        m_err << writeFailureText(failure, path, m_language) << '\n';
        return false;
    }

    // Every kept result, in full, written one at a time as it is read: memory stays flat
    // however many are kept.
    int exportResults()
    {
        const std::string& path = m_options.exportPath;
        // Compares the last five characters in lower case: "Kept.JSON" ends in ".json" and gives
        // JSON, while "kept.csv" gives CSV. "-" is too short for the test, so standard output gets
        // CSV; the size check also keeps the subtraction from wrapping.
        const bool json = path.size() >= 5 && core::asciiLower(path.substr(path.size() - 5)) == ".json";
        std::size_t count = 0;
        std::optional<platform::StoreError> failed;
        // A page that cannot be read is met by the list first, which recovers the file.
        listed();
        const auto stream = [&](const std::function<void(std::string_view)>& put) {
            // The count and the document start afresh with each call of stream, so if the writer
            // called it twice the total would be that of the last pass.
            count = 0;
            std::optional<ResultsDocument> document;
            if (json)
                document.emplace(true, m_language, m_separator);
            else
                put(core::storedResultsCsvHeader());
            // Opened here and not through readStore, so a StoreError passes out through whoever
            // called stream. With no store the loop is skipped, and the output is still complete:
            // a CSV header alone, or a document with an empty array.
            const auto store = platform::ResultStore::open(m_services.where, platform::StoreAccess::Read, &m_notice);
            if (store)
                // The CSV gives no curve: its samples are not read.
                store->forEach({m_options.place}, json, [&](const StoredResult& result) {
                    if (document) {
                        document->add(result);
                        // Emptying the writer after each result is what keeps one result at a time
                        // in memory; without it the text would grow until the end.
                        put(document->take());
                    } else {
                        put(core::storedResultCsvLine(result));
                    }
                    ++count;
                    // True asks forEach to go on to the next result.
                    return true;
                });
            if (document)
                put(document->end());
        };
        // "-": standard output, as for --curve; the document is all it holds.
        if (path == "-") {
            // No writer stands between here and run(), so a StoreError goes straight to it. The
            // count is not announced, because that line would end up inside the exported data.
            stream([&](std::string_view part) { m_out << part; });
            m_out.flush();
            return 0;
        }
        std::string failure;
        try {
            failure = m_services.writeStreamed ? m_services.writeStreamed(path, stream) : "Écriture impossible";
        } catch (const platform::StoreError& e) {
            // Copied out of the handler and thrown again below, so that run() reports it as a
            // trouble of the store and not of the destination file.
            failed = e;
        }
        // Must precede the check of failure: when the writer threw, failure is still empty, and
        // told() would take that for success.
        if (failed)
            throw *failed;
        if (!told(failure, path))
            return ExitStore;
        // The wording is chosen by the count, singular or plural, and the path is cleaned for the
        // terminal like the store's own texts.
        m_out << said(core::forCount(texts::ResultsExported, count, m_language),
                      {std::to_string(count), terminalText(path)})
              << '\n';
        return 0;
    }

    int forget()
    {
        // Opened to change it: the whole file is checked before anything is written.
        const auto store = platform::ResultStore::open(m_services.where, platform::StoreAccess::Change, &m_notice);
        if (!store) {
            m_out << core::sayCount(texts::ResultsForgotten, 0, m_language) << '\n';
            // With no store, forgetting everything has nothing left to do and succeeds, while
            // forgetting given numbers fails because none of them is kept.
            return m_options.command == Options::Command::ForgetAll ? 0 : ExitStore;
        }
        std::size_t forgotten = 0;
        bool all = true;
        if (m_options.command == Options::Command::ForgetAll) {
            forgotten = store->forgetAll();
        } else {
            // The look-up comes before the removal, after which the numbers just forgotten would
            // seem missing too. With ids 3 and 8 where 8 is not kept, one line names 8, 3 is still
            // forgotten, and the status is ExitStore.
            for (const std::int64_t id : m_options.ids)
                if (!store->get(id)) {
                    noSuchResult(id);
                    all = false;
                }
            forgotten = store->forget(m_options.ids);
        }
        m_out << core::sayCount(texts::ResultsForgotten, forgotten, m_language) << '\n';
        return all ? 0 : ExitStore;
    }

    const Options& m_options;
    core::Language m_language;
    char m_separator;
    const HistoryServices& m_services;
    std::ostream& m_out;
    std::ostream& m_err;
    // Filled in by the calls that open the store, then read by tell() and tellNotice(). A new way
    // of opening the store must pass it too, or its findings go unsaid.
    platform::StoreNotice m_notice;
    bool m_noticeTold = false;
};

} // namespace

// The Command lives for this one call, so the references it holds to the arguments stay valid
// throughout.
int runHistoryCommand(const Options& options, char decimalSeparator, const HistoryServices& services, std::ostream& out,
                      std::ostream& err)
{
    return Command(options, decimalSeparator, services, out, err).run();
}

// Builds the whole document in memory, which suits --history, --show and --compare; the export
// streams its results instead. A null comparisons leaves the "comparison" key out.
std::string resultsJson(const std::vector<core::StoredResult>& results, bool full, core::Language language,
                        char decimalSeparator, const std::vector<core::Comparison>* comparisons)
{
    ResultsDocument document(full, language, decimalSeparator);
    for (const StoredResult& result : results)
        document.add(result);
    // The operands may be evaluated in either order, and both give the same text: take() first
    // yields the results and then the ending, while end() first yields everything and leaves
    // take() an empty string.
    return document.take() + document.end(&results, comparisons);
}

} // namespace kalderyn::cli
