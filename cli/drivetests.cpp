/*
 * Runs a drive's scan and access tests and delivers the outcome as a plot, stored results, a text
 * or JSON report, and an exit status. runDriveTests leads: it turns the options into a request,
 * lets the tester report progress to a ProgressLine, then works from the finished DriveReport. The
 * order after that counts, since the plot may claim the output stream and the JSON document tells
 * where results were kept. Scan and access parts are optional throughout, and figures of a test
 * that timed nothing become null in JSON instead of a misleading 0.
 */
#include "drivetests.h"

#include "curveplot.h"
#include "json.h"
#include "messages.h"
#include "session.h"
#include "terminaltext.h"

#include "core/catalogue.h"
#include "core/curve.h"
#include "core/drivereport.h"
#include "core/drivescan.h"
#include "core/errors.h"
#include "core/filetest.h"
#include "core/languages.h"
#include "core/systemtext.h"
#include "platform/deviceaccess.h"
#include "platform/outputfile.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace kalderyn::cli {

namespace {

// Fixed words for the JSON document, independent of the language.
const char* patternWord(core::RatePattern pattern)
{
    switch (pattern) {
    case core::RatePattern::cav:
        return "cav";
    case core::RatePattern::clv:
        return "clv";
    case core::RatePattern::zoned:
        return "zoned";
    case core::RatePattern::unknown:
        break;
    }
    return "unknown";
}

// Points alone are not enough, the average must be above 0 too. The plot, the speeds in the JSON
// and the exit status rely on this one test, so they agree on whether a scan gave a speed.
bool scanTimed(const core::ScanResult& scan)
{
    return !scan.points.empty() && scan.figures.average > 0;
}

// Judged by the random reads alone; the stroke figures do not make an access test count as timed.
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
    // The figures are in nanoseconds and written in milliseconds: 12,345,678 becomes 12.346.
    for (const auto& [key, ns] : {std::pair{"average_ms", figures.average}, std::pair{"lowest_ms", figures.lowest},
                                  std::pair{"highest_ms", figures.highest}}) {
        json.key(key);
        // With no reads there is no time to give, and a 0 would look like an instant answer.
        if (figures.reads == 0)
            json.null();
        else
            json.value(static_cast<double>(ns) / 1e6, 3);
    }
    json.endObject();
}

// The value goes out unscaled under ko_s because bytes per ms and Ko / s are the same number:
// 1,200 bytes in a millisecond are 1,200,000 in a second, which is 1,200 Ko. When timed is false
// the whole object is replaced by null, so a reader must check for that before looking inside.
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
    // x is the factor on the CD scale, whatever the medium; medium_x is on the medium's own scale
    // and is null where mediumFactor has none to give.
    if (const std::optional<double> own = core::mediumFactor(bytesPerMs, medium))
        json.value(*own, 2);
    else
        json.null();
    json.endObject();
}

void readErrorJson(JsonWriter& json, const std::optional<core::ReadFailure>& failure, core::Language language)
{
    // The key is present with or without an error, null meaning that none was met.
    json.key("read_error");
    if (!failure) {
        json.null();
        return;
    }
    json.beginObject();
    json.key("message");
    json.value(core::systemText(failure->text, language));
    json.path("path", failure->path);
    json.key("position_bytes");
    json.value(failure->position);
    json.endObject();
}

} // namespace

std::string readErrorText(const core::ReadFailure& failure, core::Language language, char separator)
{
    return terminalText(core::readErrorSentence(failure, language, separator));
}

std::string driveText(const DriveReport& report, core::Language language, char separator)
{
    const core::DriveReportWords words = core::driveReportWords(report, language, separator);
    std::string text;
    // Each line goes through terminalText on its own, and the line break is added afterwards.
    for (const std::string& line : core::driveReportLines(words, language))
        text += terminalText(line) + "\n";
    return text;
}

// Builds the document in one pass, so the calls below fix the order of the keys. Every beginObject
// and beginArray needs its end in the same branch; the last endObject pairs with beginDocument.
// kept must be filled in beforehand, as it ends up inside the scan and access objects.
std::string driveJson(const DriveReport& report, core::Language language, const DriveKept& kept)
{
    JsonWriter json;
    beginDocument(json, "drive");
    json.path("path", report.path);
    json.key("tests");
    json.beginArray();
    json.endArray();
    json.key("average_x");
    json.null();

    json.key("drive");
    json.beginObject();
    json.path("device", report.device);
    json.path("name", core::driveNameOf(report.drive, report.device));
    // Pairs of key and pointer, so the strings are not copied into the list.
    for (const auto& [key, value] :
         {std::pair{"vendor", &report.drive.vendor}, std::pair{"model", &report.drive.model},
          std::pair{"revision", &report.drive.revision}, std::pair{"bus", &report.drive.bus}}) {
        json.key(key);
        if (value->empty())
            json.null();
        else
            json.value(*value);
    }
    json.key("removable");
    // Three states: true, false, and null when it is not known.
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

    // The scan's path decides if there was a scan, otherwise the access test's. With neither, the
    // answer is "files".
    const bool onDevice = (report.scan     ? report.scan->path
                           : report.access ? report.access->path
                                           : core::ReadPath::files) == core::ReadPath::device;
    json.key("read_path");
    json.value(onDevice ? "device" : "files");
    json.key("device_refused");
    if (report.deviceRefused.empty())
        json.null();
    else
        json.value(report.deviceRefused);
    // Unlike device_refused, this key is left out altogether when it does not apply. The same goes
    // for scan and access below.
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
        // Tests whether a spin-up time is there, not whether it is above 0, so a measured 0 is
        // written as 0.0.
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
        // Without a timed scan there is nothing to base a pattern or a fit on, so they are given
        // as "unknown" and null whatever the result holds.
        json.value(timed ? patternWord(scan.pattern) : "unknown");
        json.key("fit");
        timed ? json.value(scan.fit, 3) : json.null();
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
        keptValue(json, kept.scan);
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
        keptValue(json, kept.access);
        json.endObject();
    }
    json.endObject();
    return json.text();
}

// A read error outranks the figures: a scan that timed half a disc and then failed returns
// ExitReadErrorPartial, not ExitMeasured. Without an error, one timed test out of the two is
// enough.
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
    ProgressLine(std::ostream& err, StatusLine status, core::Language language)
        : m_err(err), m_status(status), m_language(language)
    {
    }
    // Also wipes the line when an exception leaves runDriveTests during the test.
    ~ProgressLine() override { clear(); }
    void opened(const core::DriveTestReport& report) override
    {
        // An empty text means that the device was not refused. The message itself does not depend
        // on the status line setting, so it appears even with StatusLine::None.
        if (report.deviceRefused.empty())
            return;
        m_err << terminalText(core::say(core::texts::DeviceRefused, m_language,
                                        {report.device, core::systemText(report.deviceRefused, m_language),
                                         platform::deviceAccessAdvice(report.device, m_language)}))
              << '\n';
    }
    void accessStarted() override
    {
        // Switches the wording from the scan to the access test. Resetting m_last lets the first
        // percentage show even if it equals the last one of the scan.
        m_what = &core::texts::AccessProgress;
        m_last = -1;
    }
    void progress(int percent) override
    {
        // A repeated percentage is dropped, so the terminal is written to only when the text
        // changes.
        if (m_status == StatusLine::None || percent == m_last)
            return;
        m_last = percent;
        m_shown = true;
        const std::string line = core::say(*m_what, m_language, {std::to_string(percent)});
        // Remembers the longest line so far, for clear() to know how many blanks cover it.
        m_width = std::max(m_width, line.size());
        // The carriage return goes back to the start of the line to write over it, and the escape
        // sequence erases what a longer line left behind. Without a line break the stream may hold
        // the text back, hence the flush.
        m_err << "\r" << line << (m_status == StatusLine::Escapes ? "\033[K" : "") << std::flush;
    }
    void clear()
    {
        // Does nothing unless a line is showing, so the explicit call and the one in the
        // destructor can follow each other. Without escapes the line is covered with blanks, and a
        // second carriage return puts the cursor back at the start.
        if (m_shown)
            m_err << "\r" << (m_status == StatusLine::Escapes ? "\033[K" : std::string(m_width, ' ') + "\r")
                  << std::flush;
        m_shown = false;
    }

private:
    // Held by reference, so the stream must outlive this object.
    std::ostream& m_err;
    StatusLine m_status;
    core::Language m_language;
    // Starts with the scan's wording; accessStarted is what changes it.
    const core::Text* m_what = &core::texts::ScanProgress;
    // No percentage is -1, so the first call is drawn.
    int m_last = -1;
    bool m_shown = false;
    std::size_t m_width = 0;
};

} // namespace

int runDriveTests(const Options& options, core::DriveTester& tester, core::Language language, char separator,
                  std::ostream& out, std::ostream& err, StatusLine statusLine, std::stop_token stop,
                  const std::function<core::KeepOutcome(core::StoredResult&)>& keep)
{
    ProgressLine line(err, statusLine, language);
    core::DriveTestRequest request;
    request.path = options.drivePath;
    request.scan = options.scan;
    request.mode = options.scanFull ? core::ScanMode::full : core::ScanMode::quick;
    request.access = options.access;
    const DriveReport report = tester.run(request, line, stop);
    // Before anything else is written, or the first line of output would begin behind the progress
    // text.
    line.clear();

    // A scan that timed nothing yields no plot, and no file is written for it.
    if (!options.curvePath.empty() && report.scan && scanTimed(*report.scan)) {
        // The double braces make a list of one test holding one curve, the shape curveSvg expects.
        // As the only test it is also the latest, and so drawn in blue.
        const std::string plot = curveIsCsv(options)
                                     ? core::scanCsv(*report.scan)
                                     : curveSvg({{core::scanCurve(*report.scan, report.device)}}, language, separator);
        if (options.curvePath == "-") {
            out << plot;
        } else if (const std::string failure = platform::writeOwnFile(options.curvePath, plot); !failure.empty()) {
            // A plot that cannot be written ends the call here, before any result is kept or
            // reported.
            err << writeFailureText(failure, options.curvePath, language) << '\n';
            return ExitIoError;
        }
    }
    // Kept before the document is written, which gives where: a script finds the result
    // again with --show. A scan and an access test run together are kept as two results.
    DriveKept kept;
    std::string keepTold;
    // Both are needed: the user's wish to save, and a function to do it, as an empty std::function
    // throws when called.
    if (options.save && keep) {
        // The scan first, then the access test. One that was not run gives no stored result and is
        // skipped.
        for (const bool scan : {true, false}) {
            std::optional<core::StoredResult> stored = scan ? core::storedScanOf(report) : core::storedAccessOf(report);
            if (!stored)
                continue;
            // Stamped before keep is called, so that the stored copy carries the stamp. keep takes
            // the result by non-const reference and may change it, which is why keptResult reads
            // it afterwards.
            core::stampKept(*stored, core::Program::CommandLine);
            const core::KeepOutcome outcome = keep(*stored);
            (scan ? kept.scan : kept.access) = keptResult(outcome, *stored);
            keepTold += keepOutcomeText(outcome, static_cast<core::Language>(language));
        }
    }
    // With the plot on out, the report moves to err, so that a redirected plot is not mixed with
    // other text. The option alone decides this, even when no plot was drawn.
    std::ostream& textOut = options.curvePath == "-" ? err : out;
    textOut << (options.json ? driveJson(report, language, kept) : driveText(report, language, separator));
    // The document is for a script; the person running it is told of the error too.
    if (const core::ReadFailure* failure = core::readErrorOf(report); failure && options.json)
        err << readErrorText(*failure, language, separator) << '\n';
    // A note beside the report, on err in both formats. The name of the file passes through
    // terminalText, since it goes straight to the terminal.
    if (report.scan && report.scan->passedOver > 0)
        err << core::say(core::texts::ScanPassedOver, static_cast<core::Language>(language),
                         {std::to_string(report.scan->passedOver), terminalText(report.scan->goneFile)})
            << '\n';
    if (report.access && report.access->passedOver > 0)
        err << core::say(core::texts::AccessPassedOver, static_cast<core::Language>(language),
                         {std::to_string(report.access->passedOver), terminalText(report.access->goneFile)})
            << '\n';
    // Pushes the report out before the messages about keeping, so that they come after it when
    // both streams end on the same terminal.
    textOut.flush();
    err << keepTold;
    // Skipped files and the outcome of keeping do not enter the status, which follows from the
    // report alone.
    return driveExitStatus(report);
}

} // namespace kalderyn::cli
