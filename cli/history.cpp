#include "history.h"

#include "curveplot.h"
#include "json.h"
#include "messages.h"
#include "terminaltext.h"

#include "core/catalogue.h"
#include "core/caveats.h"
#include "core/curve.h"
#include "core/languages.h"
#include "core/results.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>

namespace kalderyn::cli {

namespace {

using core::StoredResult;

// "2026-12-15 13:43:36" from "2026-12-15T13:43:36Z".
std::string shownDate(const std::string& utc)
{
    std::string date = utc;
    if (date.size() == 20 && date[10] == 'T' && date.back() == 'Z') {
        date[10] = ' ';
        date.pop_back();
    }
    return date;
}

std::string localFactor(const std::string& factor, char separator)
{
    std::string text = factor;
    std::replace(text.begin(), text.end(), '.', separator);
    return text;
}

// Columns of a terminal line: UTF-8 continuation bytes take none.
std::size_t columns(const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padLeft(const std::string& text, std::size_t width)
{
    const std::size_t used = columns(text);
    return used >= width ? text : std::string(width - used, ' ') + text;
}

std::string padRight(const std::string& text, std::size_t width)
{
    const std::size_t used = columns(text);
    return used >= width ? text : text + std::string(width - used, ' ');
}

// The kept result's line of --history and --compare; the place last, as long as it is.
std::string resultLine(const StoredResult& result, int language, char separator)
{
    // An access test's figure is a time, in ms, where the others give Ko / s; it has no X.
    const std::string figure =
        result.access ? core::accessFigureText(*result.access, separator) : std::to_string(result.speed);
    return padLeft(std::to_string(result.id), 5) + "  " + shownDate(result.takenUtc) + "  " +
           padRight(core::kindText(result.kind, language), 18) + padLeft(figure, 9) + "  " +
           padLeft(result.access ? "" : localFactor(result.factor, separator), 8) + "  " + terminalText(result.place());
}

std::string headingLine(int language)
{
    const bool english = language == core::English;
    return padLeft(english ? "ID" : "N°", 5) + "  " + padRight("Date (UTC)", 19) + "  " +
           padRight(english ? "Kind" : "Sorte", 18) + padLeft("Ko / s", 9) + "  " + padLeft("X", 8) + "  " +
           (english ? "Drive or volume" : "Lecteur ou volume");
}

void resultObject(JsonWriter& json, const StoredResult& result, bool full, int language, char separator)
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
    json.path("mount_point", result.mountPoint);
    json.path("label", result.label);
    json.key("uuid");
    json.value(result.uuid);
    json.path("drive", result.drive);
    json.key("test_number");
    json.value(result.testNumber);
    json.key("bytes");
    json.value(result.bytes);
    json.key("ms");
    json.value(result.ms);
    json.key("ns");
    json.value(result.ns);
    json.key("speed");
    json.value(result.speed);
    json.key("factor");
    // The text kept is the one shown, with a point: a JSON number as it stands.
    if (!result.factor.empty() && result.factor.find_first_not_of("0123456789.") == std::string::npos)
        json.rawValue(result.factor);
    else
        json.null();
    json.key("speed_exact");
    result.speedExact ? json.value(*result.speedExact, 3) : json.null();
    json.key("access_ms");
    if (result.access) {
        const core::StoredAccess& a = *result.access;
        json.beginObject();
        for (const auto& [key, ms] : {std::pair<const char*, double>{"average", a.averageMs}, {"lowest", a.lowestMs},
                                      {"highest", a.highestMs}, {"third_stroke", a.thirdStrokeMs},
                                      {"full_stroke", a.fullStrokeMs}}) {
            json.key(key);
            json.value(ms, 3);
        }
        json.endObject();
    } else {
        json.null();
    }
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

class Command {
public:
    Command(const Options& options, char separator, const HistoryServices& services, std::ostream& out,
            std::ostream& err)
        : m_options(options), m_separator(separator), m_services(services), m_out(out), m_err(err)
    {
    }

    int run()
    {
        try {
            return dispatch();
        } catch (const platform::StoreError& e) {
            tell(e);
            return ExitStore;
        }
    }

private:
    bool english() const { return m_options.language == core::English; }
    std::string say2(const char* french, const char* english) const { return say({french, english}, m_options.language); }

    void tell(const platform::StoreError& e)
    {
        std::string why;
        switch (e.problem()) {
        case core::StoreProblem::Newer:
            // Said once: opening the store already told it (--forget then refuses to write).
            if (m_newerTold)
                return;
            why = core::newerStoreText(m_options.language);
            break;
        case core::StoreProblem::None:
            why = say2("Aucun résultat conservé.", "No result kept.");
            break;
        default:
            why = say2("Le fichier des résultats n'a pu être lu ou écrit : ",
                       "The results file could not be read or written: ") +
                  terminalText(m_services.where.path()) + " (" + terminalText(e.what()) + ")";
        }
        m_err << why << '\n';
    }

    // Opens the store for reading: none kept yet is an empty store, not a failure.
    std::unique_ptr<platform::ResultStore> openStore()
    {
        platform::StoreNotice notice;
        std::unique_ptr<platform::ResultStore> store;
        try {
            store = platform::ResultStore::open(m_services.where, false, &notice);
        } catch (const platform::StoreError& e) {
            if (e.problem() != core::StoreProblem::None)
                throw;
        }
        if (!notice.movedAside.empty())
            m_err << terminalText(core::movedAsideText(notice.movedAside, notice.damaged, m_options.language)) << '\n';
        if (notice.newer) {
            m_err << core::newerStoreText(m_options.language) << '\n';
            m_newerTold = true;
        }
        return store;
    }

    // The results of m_options.ids, in that order; the numbers not kept are said.
    bool fetch(platform::ResultStore* store, std::vector<StoredResult>& results)
    {
        bool all = true;
        for (const std::int64_t id : m_options.ids) {
            std::optional<StoredResult> result = store ? store->get(id) : std::nullopt;
            if (!result) {
                m_err << say2("Aucun résultat conservé sous le numéro ", "No result kept under the number ") << id
                      << '\n';
                all = false;
                continue;
            }
            results.push_back(std::move(*result));
        }
        return all;
    }

    std::vector<StoredResult> listed(platform::ResultStore* store) const
    {
        return store ? store->list({m_options.place}) : std::vector<StoredResult>{};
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
        case Options::Command::Measure:
            break;
        }
        return ExitStore;
    }

    int history()
    {
        const auto store = openStore();
        const std::vector<StoredResult> results = listed(store.get());
        if (m_options.json) {
            m_out << resultsJson(results, false, m_options.language, m_separator);
            return 0;
        }
        if (results.empty()) {
            m_out << say2("Aucun résultat conservé.", "No result kept.") << '\n';
            return 0;
        }
        m_out << headingLine(m_options.language) << '\n';
        for (const StoredResult& result : results)
            m_out << resultLine(result, m_options.language, m_separator) << '\n';
        return 0;
    }

    int show()
    {
        const auto store = openStore();
        std::vector<StoredResult> results;
        const bool all = fetch(store.get(), results);
        if (!m_options.json) {
            for (const StoredResult& result : results)
                printFull(result);
        } else if (!results.empty()) {
            m_out << resultsJson(results, true, m_options.language, m_separator);
        }
        return all ? 0 : ExitStore;
    }

    void printFull(const StoredResult& result)
    {
        const std::string colon = english() ? ": " : " : ";
        const auto line = [&](const char* french, const char* english, const std::string& value) {
            if (!value.empty())
                m_out << say2(french, english) << colon << value << '\n';
        };
        m_out << say2("Résultat n° ", "Result n° ") << result.id << '\n';
        line("Date (UTC)", "Date (UTC)", shownDate(result.takenUtc));
        line("Programme", "Program", result.program + " " + result.version);
        line("Sorte", "Kind", core::kindText(result.kind, m_options.language));
        line("Lecteur", "Drive", terminalText(result.drive));
        line("Point de montage", "Mount point", terminalText(result.mountPoint));
        line("Nom du volume", "Volume label", terminalText(result.label));
        line("UUID", "UUID", terminalText(result.uuid));
        m_out << core::testNumberText(result.testNumber) << '\n';
        if (result.access) {
            const core::StoredAccess& a = *result.access;
            const auto ms = [&](double value) { return core::decimalText(value, 2, m_separator) + " ms"; };
            line("Temps d'accès moyen", "Average access time", ms(a.averageMs));
            line("Plus court", "Shortest", ms(a.lowestMs));
            line("Plus long", "Longest", ms(a.highestMs));
            line("Tiers de course", "One-third stroke", ms(a.thirdStrokeMs));
            line("Course complète", "Full stroke", ms(a.fullStrokeMs));
        } else {
            m_out << core::TranslateText("Résultat :", core::French, m_options.language) << ' '
              << core::speedText(result.speed) << '\n'
              << core::TranslateText("Vitesse :", core::French, m_options.language) << ' '
              << core::factorLabelText(localFactor(result.factor, m_separator)) << '\n';
        }
        if (result.speedExact)
            line("Vitesse exacte", "Exact speed",
                 core::decimalText(*result.speedExact, 3, m_separator) + " Ko / s");
        for (const core::StoredFile& file : result.files)
            m_out << "  " << terminalText(file.path) << "  " << file.bytes << say2(" octets, ", " bytes, ") << file.ms
                  << " ms\n";
        for (const core::Caveat& caveat : result.caveats)
            m_out << terminalText(core::caveatSentence(caveat, m_options.language, m_separator)) << '\n';
        if (m_services.utf8Terminal) {
            const std::string row = curveBlocks(core::speedProfile(result.curves(), 40));
            if (!row.empty())
                m_out << say2("Courbe", "Curve") << colon << row << '\n';
        }
    }

    int compare()
    {
        const auto store = openStore();
        std::vector<StoredResult> results;
        const bool all = fetch(store.get(), results);
        if (results.empty())
            return ExitStore;
        if (m_options.json) {
            m_out << resultsJson(results, false, m_options.language, m_separator);
        } else {
            m_out << headingLine(m_options.language) << "  " << say2("écart", "difference") << '\n';
            // A figure is compared only with one of the same kind of test: a file test's
            // speed, a drive scan's or an access time. Another kind says so instead.
            const auto figure = [](const StoredResult& result) {
                return result.access ? result.access->averageMs : static_cast<double>(result.speed);
            };
            const auto family = [](const StoredResult& result) {
                switch (result.kind) {
                case core::StoredKind::MediaFolder:
                case core::StoredKind::FoundFiles:
                case core::StoredKind::Folder:
                    return 0;
                case core::StoredKind::DriveScan:
                    return 1;
                case core::StoredKind::AccessTest:
                    return 2;
                case core::StoredKind::Other:
                    break;
                }
                return 3;
            };
            const double first = figure(results.front());
            for (const StoredResult& result : results) {
                std::string difference;
                if (&result == &results.front()) {
                } else if (family(result) != family(results.front()) || family(result) == 3 ||
                           result.access.has_value() != results.front().access.has_value()) {
                    difference = core::say(core::texts::CompareOtherKind, static_cast<core::Language>(m_options.language));
                } else if (first > 0) {
                    const double percent = (figure(result) - first) * 100.0 / first;
                    difference = percent >= 0 ? "+" : "";
                    difference += core::decimalText(percent, 1, m_separator);
                    difference += " %";
                }
                m_out << resultLine(result, m_options.language, m_separator)
                      << (difference.empty() ? "" : "  " + difference) << '\n';
            }
        }
        if (!m_options.curvePath.empty()) {
            std::vector<std::vector<core::FileCurve>> curves;
            for (const StoredResult& result : results)
                curves.push_back(result.curves());
            const std::string& path = m_options.curvePath;
            const std::string content = curveIsCsv(m_options) ? core::curveCsv(curves)
                                                              : curveSvg(curves, m_options.language, m_separator);
            if (path == "-")
                m_out << content;
            else if (!writeUserFile(path, content))
                return ExitStore;
        }
        return all ? 0 : ExitStore;
    }

    bool writeUserFile(const std::string& path, const std::string& content)
    {
        const std::string failure = m_services.writeFile ? m_services.writeFile(path, content) : "Écriture impossible";
        if (failure.empty())
            return true;
        m_err << writeFailureText(failure, path, m_options.language) << '\n';
        return false;
    }

    int exportResults()
    {
        const auto store = openStore();
        std::vector<StoredResult> results;
        for (const StoredResult& summary : listed(store.get()))
            if (auto full = store->get(summary.id))
                results.push_back(std::move(*full));
        const std::string& path = m_options.exportPath;
        const bool json = path.size() >= 5 && core::asciiLower(path.substr(path.size() - 5)) == ".json";
        const std::string content =
            json ? resultsJson(results, true, m_options.language, m_separator) : core::storedResultsCsv(results);
        // "-": standard output, as for --curve.
        if (path == "-") {
            m_out << content;
            return 0;
        }
        if (!writeUserFile(path, content))
            return ExitStore;
        m_out << results.size() << say2(" résultat(s) exporté(s) dans ", " result(s) exported to ")
              << terminalText(path) << '\n';
        return 0;
    }

    int forget()
    {
        const auto store = openStore();
        if (!store) {
            m_out << say2("0 résultat oublié.", "0 results forgotten.") << '\n';
            return m_options.command == Options::Command::ForgetAll ? 0 : ExitStore;
        }
        std::size_t forgotten = 0;
        bool all = true;
        if (m_options.command == Options::Command::ForgetAll) {
            forgotten = store->forgetAll();
        } else {
            for (const std::int64_t id : m_options.ids)
                if (!store->get(id)) {
                    m_err << say2("Aucun résultat conservé sous le numéro ", "No result kept under the number ") << id
                          << '\n';
                    all = false;
                }
            forgotten = store->forget(m_options.ids);
        }
        m_out << forgotten << say2(" résultat(s) oublié(s).", " result(s) forgotten.") << '\n';
        return all ? 0 : ExitStore;
    }

    const Options& m_options;
    char m_separator;
    const HistoryServices& m_services;
    std::ostream& m_out;
    std::ostream& m_err;
    bool m_newerTold = false; // the store from a newer version already said so
};

} // namespace

int runHistoryCommand(const Options& options, char decimalSeparator, const HistoryServices& services,
                      std::ostream& out, std::ostream& err)
{
    return Command(options, decimalSeparator, services, out, err).run();
}

std::string resultsJson(const std::vector<core::StoredResult>& results, bool full, int language,
                        char decimalSeparator)
{
    JsonWriter json;
    beginDocument(json, "results", "document");
    json.key("results");
    json.beginArray();
    for (const StoredResult& result : results)
        resultObject(json, result, full, language, decimalSeparator);
    json.endArray();
    json.endObject();
    return json.text();
}

} // namespace kalderyn::cli
