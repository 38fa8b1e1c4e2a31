#include "drivetests.h"

#include "curveplot.h"
#include "json.h"
#include "messages.h"
#include "session.h"
#include "terminaltext.h"

#include "core/curve.h"
#include "core/drivescan.h"
#include "core/errors.h"
#include "core/languages.h"
#include "platform/outputfile.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace kalderyn::cli {

namespace {

const char* patternWord(core::RatePattern pattern)
{
    switch (pattern) {
    case core::RatePattern::cav: return "cav";
    case core::RatePattern::clv: return "clv";
    case core::RatePattern::zoned: return "zoned";
    case core::RatePattern::unknown: break;
    }
    return "unknown";
}

// "3600 Ko/s (X 24,00 ; X DVD 2,60)"
std::string speedText(double bytesPerMs, core::MediumKind medium, int language, char separator)
{
    std::string text = core::decimalText(bytesPerMs, 0, separator) + " Ko/s (X " +
                       core::decimalText(core::cdFactor(bytesPerMs), 2, separator);
    if (const std::optional<double> own = core::mediumFactor(bytesPerMs, medium))
        text += std::string(language == 1 ? " ; X " : "; X ") + core::mediumName(medium) + " " +
                core::decimalText(*own, 2, separator);
    return text + ")";
}

// Tenths of a ms, thousandths below one ms: a read served from memory shows as what it is.
std::string msText(std::uint64_t ns, char separator)
{
    const double ms = static_cast<double>(ns) / 1e6;
    return core::decimalText(ms, ms < 1.0 ? 3 : 1, separator) + " ms";
}

bool scanTimed(const core::ScanResult& scan)
{
    return !scan.points.empty() && scan.figures.average > 0;
}

bool accessTimed(const core::AccessResult& access)
{
    return access.randomFigures.reads > 0 && access.randomFigures.average > 0;
}

void accessFiguresJson(JsonWriter& json, const char* name, const core::AccessFigures& figures)
{
    json.key(name);
    json.beginObject();
    json.key("reads");
    json.value(static_cast<std::uint64_t>(figures.reads));
    for (const auto& [key, ns] : {std::pair{"average_ms", figures.average}, std::pair{"lowest_ms", figures.lowest},
                                  std::pair{"highest_ms", figures.highest}}) {
        json.key(key);
        if (figures.reads == 0)
            json.null();
        else
            json.value(static_cast<double>(ns) / 1e6, 3);
    }
    json.endObject();
}

void speedJson(JsonWriter& json, const char* name, double bytesPerMs, core::MediumKind medium, bool timed)
{
    json.key(name);
    if (!timed) {
        json.null();
        return;
    }
    json.beginObject();
    json.key("ko_s");
    json.value(bytesPerMs, 0);
    json.key("x");
    json.value(core::cdFactor(bytesPerMs), 2);
    json.key("medium_x");
    if (const std::optional<double> own = core::mediumFactor(bytesPerMs, medium))
        json.value(*own, 2);
    else
        json.null();
    json.endObject();
}

void readErrorJson(JsonWriter& json, const std::optional<core::ReadFailure>& failure, int language)
{
    json.key("read_error");
    if (!failure) {
        json.null();
        return;
    }
    json.beginObject();
    json.key("message");
    json.value(errorText(failure->text, language));
    json.path("path", failure->path);
    json.key("position_bytes");
    json.value(failure->position);
    json.endObject();
}

} // namespace

std::string readErrorText(const core::ReadFailure& failure, int language, char separator)
{
    const bool fr = language == 1;
    return (fr ? "Erreur de lecture à l'octet " : "Read error at byte ") + std::to_string(failure.position) + " (" +
           core::decimalText(static_cast<double>(failure.position) / core::BytesPerMo, 1, separator) +
           (fr ? " Mo) : " : " Mo): ") + terminalText(errorText(failure.text, language)) + (fr ? " : " : ": ") +
           terminalText(failure.path) +
           (fr ? ". Résultat partiel : ce qui a été lu avant." : ". A partial result: what was read before it.");
}

std::string driveText(const DriveReport& report, int language, char separator)
{
    const bool fr = language == 1;
    std::string text;
    const core::DriveIdentity& drive = report.drive;
    std::string name = drive.vendor;
    if (!drive.model.empty())
        name += (name.empty() ? "" : " ") + drive.model;
    if (name.empty())
        name = fr ? "nom inconnu" : "name unknown";
    if (!drive.revision.empty())
        name += " (" + drive.revision + ")";
    if (!drive.bus.empty())
        name += ", " + drive.bus;
    if (drive.removable)
        name += *drive.removable ? (fr ? ", amovible" : ", removable") : (fr ? ", fixe" : ", fixed");
    if (drive.optical)
        name += fr ? ", optique" : ", optical";
    if (drive.medium != core::MediumKind::unknown)
        name += std::string(fr ? ", disque " : ", disc ") + core::mediumName(drive.medium);
    text += (fr ? "Lecteur : " : "Drive: ") + terminalText(name) + ", " + terminalText(report.device) + "\n";
    if (report.deviceRefused.empty() && (report.scan || report.access) &&
        (report.scan ? report.scan->path : report.access->path) == core::ReadPath::device)
        text += (fr ? "Lecture : le périphérique lui-même\n" : "Read: the device itself\n");
    else
        text += (fr ? "Lecture : les fichiers du volume " : "Read: the files of the volume ") +
                terminalText(report.volume) +
                (fr ? ", à leur place sur le support ; la courbe ne couvre que ces places\n"
                    : ", where they lie on the medium; the curve covers those places only\n");
    if (report.memory)
        text += terminalText(core::memoryMediumSentence(*report.memory, language)) + "\n";

    if (report.scan) {
        const core::ScanResult& scan = *report.scan;
        const core::MediumKind medium = drive.medium;
        if (scan.spinUpNs)
            text += (fr ? "Démarrage : " : "Spin-up: ") +
                    core::decimalText(static_cast<double>(*scan.spinUpNs) / 1e9, 1, separator) + " s\n";
        else
            text += fr ? "Démarrage : aucun, le support tournait déjà\n" : "Spin-up: none, the medium was already turning\n";
        const double mo = 1024.0 * 1024.0;
        text += std::string(scan.mode == core::ScanMode::full ? (fr ? "Balayage complet : " : "Full scan: ")
                                                              : (fr ? "Balayage rapide : " : "Quick scan: ")) +
                std::to_string(scan.points.size()) + (fr ? " zones, " : " zones, ") +
                core::decimalText(static_cast<double>(scan.coveredBytes) / mo, 0, separator) +
                (fr ? " Mo lisibles sur " : " Mo readable of ") +
                core::decimalText(static_cast<double>(scan.mediumBytes) / mo, 0, separator) + " Mo\n";
        if (!scanTimed(scan)) {
            text += fr ? "  Rien n'a pu être chronométré : aucune vitesse n'est mesurée.\n"
                       : "  Nothing could be timed: no speed is measured.\n";
        } else {
            const struct {
                Message label;
                double value;
            } rows[] = {{{"Début", "Start"}, scan.figures.start},
                        {{"Fin", "End"}, scan.figures.end},
                        {{"Moyenne", "Average"}, scan.figures.average},
                        {{"Minimum", "Lowest"}, scan.figures.lowest},
                        {{"Maximum", "Highest"}, scan.figures.highest}};
            for (const auto& row : rows)
                text += "  " + say(row.label, language) + (fr ? " : " : ": ") +
                        speedText(row.value, medium, language, separator) + "\n";
            text += std::string(fr ? "  Profil : " : "  Pattern: ") + core::patternText(scan.pattern, language) +
                    (fr ? ", ajustement " : ", fit ") + core::decimalText(scan.fit * 100.0, 0, separator) + " %\n";
        }
        if (scan.readError)
            text += "  " + readErrorText(*scan.readError, language, separator) + "\n";
        else if (scan.cut)
            text += fr ? "  Interrompu : résultat partiel, le support n'a pas été lu jusqu'au bout.\n"
                       : "  Stopped: a partial result, the medium was not read to its end.\n";
    }
    if (report.access) {
        const core::AccessResult& access = *report.access;
        const bool notBegun = access.cut && !access.readError && access.random.empty() && report.scan &&
                              report.scan->readError;
        if (notBegun) {
            text += fr ? "Temps d'accès : non mesuré, les tests se sont arrêtés à l'erreur de lecture.\n"
                       : "Access time: not measured, the tests ended at the read error.\n";
        } else if (!accessTimed(access)) {
            text += fr ? "Temps d'accès : rien n'a pu être chronométré.\n" : "Access time: nothing could be timed.\n";
        } else {
            const core::AccessFigures& r = access.randomFigures;
            text += (fr ? "Temps d'accès : moyenne " : "Access time: average ") + msText(r.average, separator) +
                    (fr ? " (minimum " : " (lowest ") + msText(r.lowest, separator) + (fr ? ", maximum " : ", highest ") +
                    msText(r.highest, separator) + ", " + std::to_string(r.reads) + (fr ? " lectures)\n" : " reads)\n");
            if (access.thirdStrokeFigures.reads > 0)
                text += (fr ? "  Un tiers de course : " : "  One-third stroke: ") +
                        msText(access.thirdStrokeFigures.average, separator) + "\n";
            if (access.fullStrokeFigures.reads > 0)
                text += (fr ? "  Course complète : " : "  Full stroke: ") + msText(access.fullStrokeFigures.average, separator) +
                        "\n";
        }
        if (access.readError)
            text += "  " + readErrorText(*access.readError, language, separator) + "\n";
        else if (access.cut && !notBegun)
            text += fr ? "  Interrompu : résultat partiel.\n" : "  Stopped: a partial result.\n";
    }
    return text;
}

std::string driveJson(const DriveReport& report, int language)
{
    JsonWriter json;
    beginDocument(json, "drive");
    json.path("path", report.path);
    json.key("tests");
    json.beginArray();
    json.endArray();
    json.key("average");
    json.null();

    json.key("drive");
    json.beginObject();
    json.path("device", report.device);
    for (const auto& [key, value] : {std::pair{"vendor", &report.drive.vendor}, std::pair{"model", &report.drive.model},
                                     std::pair{"revision", &report.drive.revision}, std::pair{"bus", &report.drive.bus}}) {
        json.key(key);
        if (value->empty())
            json.null();
        else
            json.value(*value);
    }
    json.key("removable");
    if (report.drive.removable)
        json.value(*report.drive.removable);
    else
        json.null();
    json.key("optical");
    json.value(report.drive.optical);
    json.key("medium");
    if (report.drive.medium == core::MediumKind::unknown)
        json.null();
    else
        json.value(core::asciiLower(core::mediumName(report.drive.medium)));
    json.endObject();

    const bool onDevice = (report.scan ? report.scan->path : report.access ? report.access->path : core::ReadPath::files) ==
                          core::ReadPath::device;
    json.key("read_path");
    json.value(onDevice ? "device" : "files");
    json.key("device_refused");
    if (report.deviceRefused.empty())
        json.null();
    else
        json.value(report.deviceRefused);
    if (report.memory) {
        json.key("memory_medium");
        json.beginObject();
        json.key("kind");
        json.value(core::memoryBackingWord(report.memory->backing));
        if (report.memory->file.empty()) {
            json.key("backing_file");
            json.null();
        } else {
            json.path("backing_file", report.memory->file);
        }
        json.endObject();
    }

    if (report.scan) {
        const core::ScanResult& scan = *report.scan;
        const bool timed = scanTimed(scan);
        json.key("scan");
        json.beginObject();
        json.key("mode");
        json.value(scan.mode == core::ScanMode::full ? "full" : "quick");
        json.key("medium_bytes");
        json.value(scan.mediumBytes);
        json.key("covered_bytes");
        json.value(scan.coveredBytes);
        json.key("block_bytes");
        json.value(static_cast<std::uint64_t>(scan.blockBytes));
        json.key("spin_up_ms");
        if (scan.spinUpNs)
            json.value(static_cast<double>(*scan.spinUpNs) / 1e6, 1);
        else
            json.null();
        speedJson(json, "start", scan.figures.start, report.drive.medium, timed);
        speedJson(json, "end", scan.figures.end, report.drive.medium, timed);
        speedJson(json, "average", scan.figures.average, report.drive.medium, timed);
        speedJson(json, "lowest", scan.figures.lowest, report.drive.medium, timed);
        speedJson(json, "highest", scan.figures.highest, report.drive.medium, timed);
        json.key("pattern");
        json.value(timed ? patternWord(scan.pattern) : "unknown");
        json.key("fit");
        json.value(timed ? scan.fit : 0.0, 3);
        json.key("cut");
        json.value(scan.cut);
        readErrorJson(json, scan.readError, language);
        json.key("points");
        json.beginArray();
        for (const core::ScanPoint& point : scan.points) {
            json.beginObject();
            json.key("position_bytes");
            json.value(point.position);
            json.key("bytes");
            json.value(point.bytes);
            json.key("ns");
            json.value(point.ns);
            json.endObject();
        }
        json.endArray();
        json.endObject();
    }
    if (report.access) {
        const core::AccessResult& access = *report.access;
        json.key("access");
        json.beginObject();
        json.key("block_bytes");
        json.value(static_cast<std::uint64_t>(access.blockBytes));
        accessFiguresJson(json, "random", access.randomFigures);
        accessFiguresJson(json, "third_stroke", access.thirdStrokeFigures);
        accessFiguresJson(json, "full_stroke", access.fullStrokeFigures);
        json.key("cut");
        json.value(access.cut);
        readErrorJson(json, access.readError, language);
        json.endObject();
    }
    json.endObject();
    return json.text();
}

int driveExitStatus(const DriveReport& report)
{
    if (core::readErrorOf(report))
        return ExitReadErrorPartial;
    const bool timed = (report.scan && scanTimed(*report.scan)) || (report.access && accessTimed(*report.access));
    return timed ? ExitMeasured : ExitNotTimed;
}

namespace {

// The progress line on a terminal: what runs and how far it is; and the one line that
// says the device could not be read.
class ProgressLine : public core::DriveTestListener {
public:
    ProgressLine(std::ostream& err, StatusLine status, int language) : m_err(err), m_status(status), m_language(language)
    {
        m_what = say({"Balayage :", "Scan:"}, language);
    }
    ~ProgressLine() override { clear(); }
    void opened(const core::DriveTestReport& report) override
    {
        if (report.deviceRefused.empty())
            return;
        m_err << say({"Le périphérique ", "The device "}, m_language) << terminalText(report.device)
              << say({" n'a pas pu être lu (", " could not be read ("}, m_language)
              << terminalText(errorText(report.deviceRefused, m_language))
              << say({") : lecture des fichiers du volume à leur place sur le support.",
                      "): reading the volume's files where they lie on the medium instead."},
                     m_language)
              << '\n';
    }
    void accessStarted() override
    {
        m_what = say({"Temps d'accès :", "Access time:"}, m_language);
        m_last = -1;
    }
    void progress(int percent) override
    {
        if (m_status == StatusLine::None || percent == m_last)
            return;
        m_last = percent;
        m_shown = true;
        const std::string line = m_what + " " + std::to_string(percent) + " %";
        m_width = std::max(m_width, line.size());
        m_err << "\r" << line << (m_status == StatusLine::Escapes ? "\033[K" : "") << std::flush;
    }
    void clear()
    {
        if (m_shown)
            m_err << "\r" << (m_status == StatusLine::Escapes ? "\033[K" : std::string(m_width, ' ') + "\r")
                  << std::flush;
        m_shown = false;
    }

private:
    std::ostream& m_err;
    StatusLine m_status;
    int m_language;
    std::string m_what;
    int m_last = -1;
    bool m_shown = false;
    std::size_t m_width = 0;
};

} // namespace

int runDriveTests(const Options& options, core::DriveTester& tester, int language, char separator, std::ostream& out,
                  std::ostream& err, StatusLine statusLine, std::stop_token stop,
                  const std::function<core::KeepOutcome(core::StoredResult&)>& keep)
{
    ProgressLine line(err, statusLine, language);
    core::DriveTestRequest request;
    request.path = options.drivePath;
    request.scan = options.scan;
    request.mode = options.scanFull ? core::ScanMode::full : core::ScanMode::quick;
    request.access = options.access;
    const DriveReport report = tester.run(request, line, stop);
    line.clear();

    if (!options.curvePath.empty() && report.scan && scanTimed(*report.scan)) {
        const std::string plot = curveIsCsv(options) ? core::scanCsv(*report.scan)
                                     : curveSvg({{core::scanCurve(*report.scan, report.device)}}, language, separator);
        if (options.curvePath == "-") {
            out << plot;
        } else if (const std::string failure = platform::writeOwnFile(options.curvePath, plot); !failure.empty()) {
            err << writeFailureText(failure, options.curvePath, language) << '\n';
            return ExitIoError;
        }
    }
    std::ostream& textOut = options.curvePath == "-" ? err : out;
    textOut << (options.json ? driveJson(report, language) : driveText(report, language, separator));
    // The document is for a script; the person running it is told of the error too.
    if (const core::ReadFailure* failure = core::readErrorOf(report); failure && options.json)
        err << readErrorText(*failure, language, separator) << '\n';
    if (options.save && keep) {
        // A scan and an access test run together are kept as two results.
        for (std::optional<core::StoredResult> stored : {core::storedScanOf(report), core::storedAccessOf(report)}) {
            if (!stored)
                continue;
            stored->program = "kalderyn-cli";
            stored->version = KALDERYN_VERSION;
            const core::KeepOutcome outcome = keep(*stored);
            textOut.flush();
            if (!outcome.movedAside.empty())
                err << terminalText(core::movedAsideText(outcome.movedAside, outcome.damaged, language)) << '\n';
            if (outcome.problem != core::StoreProblem::None)
                err << core::notKeptText(outcome.problem, language) << '\n';
        }
    }
    return driveExitStatus(report);
}

} // namespace kalderyn::cli
