/*
 * Runs a surface scan of one medium from option check to exit status, and renders its result as
 * text or JSON. A single SurfaceResult carries the data: it is begun fresh or from the map, filled
 * by the scan, then read by the file lookup, the curve, the store and the output. The order
 * matters, since the record to keep needs the files at risk and the document needs to say where
 * the record went. Progress listens during the scan, and its last map failure still counts when
 * the exit status is chosen.
 */
#include "surface.h"

#include "curveplot.h"
#include "json.h"
#include "messages.h"
#include "signalhold.h"
#include "terminaltext.h"

#include "core/catalogue.h"
#include "core/drivescan.h"
#include "core/errors.h"
#include "core/filetest.h"
#include "core/surfacereport.h"
#include "platform/medium.h"
#include "platform/offthread.h"
#include "platform/outputfile.h"
#include "platform/surfacesource.h"
#include "platform/tickclock.h"

#include <iostream>
#include <sstream>

namespace kalderyn::cli {

namespace {

void areaLines(std::ostream& text, const core::Text& heading, const std::vector<core::AreaFiles>& areas,
               std::uint64_t mediumBytes, core::Language language, char separator)
{
    // An empty list writes nothing, so no heading stands without areas under it.
    if (areas.empty())
        return;
    text << core::say(heading, language) << '\n';
    for (const core::AreaFiles& area : areas) {
        text << "  " << core::surfaceAreaText(area.area, mediumBytes, language, separator) << '\n';
        for (const core::FileShare& file : area.files)
            text << "    " << terminalText(file.path) << " (" << core::surfaceSizeText(file.bytes, separator) << ")\n";
        // Zero for areas made by bare, which therefore print as their range alone.
        if (area.structureBytes > 0)
            text << "    " << core::say(core::texts::SurfaceStructures, language) << " ("
                 << core::surfaceSizeText(area.structureBytes, separator) << ")\n";
    }
}

// The areas with no file named: what a result gives before the files are looked up.
std::vector<core::AreaFiles> bare(const std::vector<core::MediumRange>& areas)
{
    // Gives areas without files the same type as looked-up ones, so that the same printing code
    // serves both.
    std::vector<core::AreaFiles> out;
    for (const core::MediumRange& area : areas)
        out.push_back({area, {}, 0});
    return out;
}

// Shows the progress and saves the map as the scan goes.
class Progress : public core::SurfaceListener {
public:
    Progress(std::ostream& err, StatusLine statusLine, core::Language language, char separator, std::string mapPath)
        : m_err(err), m_statusLine(statusLine), m_language(language), m_separator(separator),
          m_map(std::move(mapPath), platform::writeOwnFile)
    {
    }
    void progress(const core::SurfaceProgress& progress) override
    {
        if (m_statusLine == StatusLine::None)
            return;
        draw(core::surfaceProgressText(progress, m_language, m_separator));
    }
    void saveDue(const core::SurfaceResult& result) override
    {
        // The status line is erased before the message, which would otherwise be written over it;
        // the next progress call draws the line again. A failed save does not stop the scan here:
        // the failure stays readable through failure().
        if (m_map.save(result) && !m_map.failure().empty()) {
            clear();
            m_err << core::say(core::texts::SurfaceMapNotSaved, m_language,
                               {writeFailureText(m_map.failure(), m_map.path(), m_language)})
                  << '\n';
        }
    }
    void clear()
    {
        // Nothing is on the line, so a second call, or one with StatusLine::None, writes nothing.
        if (m_drawn == 0)
            return;
        // Without escape sequences the old text is overwritten with as many spaces, and the second
        // carriage return brings the cursor back to the first column for whatever is written next.
        m_err << '\r' << (m_statusLine == StatusLine::Escapes ? "\x1b[K" : std::string(m_drawn, ' ') + "\r");
        m_err.flush();
        m_drawn = 0;
    }
    // The last save's failure, empty when it was written.
    const std::string& failure() const { return m_map.failure(); }

private:
    void draw(const std::string& text)
    {
        // Made safe before it is measured, because m_drawn must count what was really written.
        const std::string safe = terminalText(text);
        m_err << '\r' << safe;
        // What remains of a longer previous text must go: without escapes, a text of 34 bytes
        // drawn after one of 40 is followed by 6 spaces.
        if (m_statusLine == StatusLine::Escapes)
            m_err << "\x1b[K";
        else if (safe.size() < m_drawn)
            m_err << std::string(m_drawn - safe.size(), ' ');
        m_err.flush();
        m_drawn = safe.size();
    }

    std::ostream& m_err;
    StatusLine m_statusLine;
    core::Language m_language;
    char m_separator;
    core::SurfaceMapSaver m_map;
    // Bytes of the status line now on the terminal, 0 when there is none: draw sets it, clear
    // resets it.
    std::size_t m_drawn = 0;
};

} // namespace

std::string surfaceText(const core::SurfaceResult& result, const core::FilesAtRisk& risk, const std::string& device,
                        core::Language language, char separator)
{
    std::ostringstream text;
    text << core::surfaceVerdictText(result, language, separator) << '\n';
    text << terminalText(core::surfaceReadPathText(result, device, language, separator)) << '\n';
    if (const std::string rate = core::surfaceRateText(result, language, separator); !rate.empty())
        text << rate << '\n';
    // Nanoseconds to whole milliseconds, the rest dropped: 1,234,567,890 becomes 1234.
    if (result.spinUpNs)
        text << core::say(core::texts::SurfaceSpinUp, language, {std::to_string(*result.spinUpNs / 1'000'000)}) << '\n';
    // The path and error are first joined into one phrase, which then fills the sentence; the
    // whole is made safe at the end because the path can hold control characters.
    if (result.endedBy)
        text << terminalText(core::say(core::texts::SurfaceMediumGone, language,
                                       {core::say(core::texts::FailureAndPath, language,
                                                  {errorText(result.endedBy->text, language), result.endedBy->path})}))
             << '\n';
    text << core::say(core::texts::SurfaceBuckets, language) << '\n';
    for (std::size_t i = 0; i < core::SurfaceBucketCount; ++i) {
        const auto bucket = static_cast<core::SurfaceBucket>(i);
        std::string label = core::surfaceBucketLabel(bucket, language);
        // The unreadable row's count is worded as blocks, the other rows' as reads.
        const bool blocks = bucket == core::SurfaceBucket::unreadable;
        // Padded by characters, not bytes: "–" and "≥" take three bytes each.
        std::size_t width = 0;
        // A UTF-8 continuation byte has 10 as its top two bits, so only bytes that begin a
        // character count. A label such as "≥ 3 s" has 7 bytes but a width of 5, and gets 7
        // spaces.
        for (const char c : label)
            width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        // The test comes before the subtraction because both are unsigned: a width of 13 would
        // wrap to a huge length.
        label += std::string(width < 12 ? 12 - width : 0, ' ');
        char line[160];
        // snprintf cuts a line longer than 159 bytes instead of overrunning the buffer. The
        // temporary strings behind the c_str() calls live until the statement ends.
        std::snprintf(
            line, sizeof line, "  %s %10llu %-9s %12s", label.c_str(),
            static_cast<unsigned long long>(result.buckets[i].reads),
            std::string(core::say(blocks ? core::texts::SurfaceBlocks : core::texts::SurfaceReads, language)).c_str(),
            core::surfaceSizeText(result.buckets[i].bytes, separator).c_str());
        text << line << '\n';
    }
    // A lookup that did not run leaves the lists in risk empty, so their size differs from the
    // result's: with 3 unreadable areas and 0 in risk, the 3 are still listed, without files.
    areaLines(text, core::texts::SurfaceUnreadableAreas,
              risk.unreadable.size() == result.unreadable.size() ? risk.unreadable : bare(result.unreadable),
              result.mediumBytes, language, separator);
    areaLines(text, core::texts::SurfaceSlowAreas,
              risk.slow.size() == result.slow.size() ? risk.slow : bare(result.slow), result.mediumBytes, language,
              separator);
    // Files are not looked up for recovered areas, so these print without names.
    areaLines(text, core::texts::SurfaceRecoveredAreas, bare(result.recovered), result.mediumBytes, language,
              separator);
    if (risk.files.empty()) {
        text << core::say(core::texts::SurfaceNoFileAtRisk, language) << '\n';
    } else {
        text << core::say(core::texts::SurfaceFilesAtRisk, language) << '\n';
        for (const core::FileAtRisk& file : risk.files)
            text << "  " << terminalText(file.path) << " (" << core::surfaceSizeText(file.bytes(), separator) << ")\n";
    }
    return text.str();
}

std::string surfaceJson(const core::SurfaceResult& result, const core::FilesAtRisk& risk, const std::string& path,
                        const std::string& device, core::Language language, const std::optional<KeptResult>& kept)
{
    JsonWriter json;
    beginDocument(json, "surface");
    json.path("path", path);
    // A surface scan has no file tests, so the array stays empty and the average is null.
    json.key("tests");
    json.beginArray();
    json.endArray();
    json.key("average_x");
    json.null();
    json.key("surface");
    json.beginObject();
    json.key("verdict");
    if (result.verdict)
        json.value(core::surfaceVerdictWord(*result.verdict));
    else
        json.null();
    json.key("cut");
    json.value(result.cut);
    json.key("message");
    // The document takes no separator from the caller: its sentence uses a point whatever the
    // user's setting.
    json.value(core::surfaceVerdictText(result, language, '.'));
    json.path("device", device);
    json.key("read_path");
    json.value(core::readPathWord(result.path));
    json.key("block_bytes");
    json.value(std::uint64_t{result.blockBytes});
    json.key("medium_bytes");
    json.value(result.mediumBytes);
    json.key("readable_bytes");
    json.value(result.readableBytes);
    json.key("read_bytes");
    json.value(result.runBytes);
    json.key("read_ns");
    json.value(result.runNs);
    json.key("ko_s");
    // Without any reading time there is no speed, which null says and 0 would not.
    if (result.runNs > 0)
        json.value(core::surfaceRateKoS(result), 1);
    else
        json.null();
    json.key("spin_up_ns");
    if (result.spinUpNs)
        json.value(*result.spinUpNs);
    else
        json.null();
    json.key("buckets");
    bucketsJson(json, result.buckets);
    json.key("unreadable");
    // Falls back to the bare areas on a size mismatch, as surfaceText does.
    areasJson(json, risk.unreadable.size() == result.unreadable.size() ? risk.unreadable : bare(result.unreadable));
    json.key("slow");
    areasJson(json, risk.slow.size() == result.slow.size() ? risk.slow : bare(result.slow));
    json.key("recovered");
    areasJson(json, result.recovered);
    json.key("files_at_risk");
    filesAtRiskJson(json, risk.files, true);
    json.key("read_error");
    if (result.endedBy) {
        json.beginObject();
        json.key("message");
        json.value(errorText(result.endedBy->text, language));
        json.path("path", result.endedBy->path);
        json.key("position_bytes");
        json.value(result.endedBy->position);
        json.endObject();
    } else {
        json.null();
    }
    keptValue(json, kept);
    json.endObject();
    json.endObject();
    return json.text();
}

int surfaceExitStatus(const core::SurfaceResult& result)
{
    // Tested first, so a cut scan that already found damage gives ExitReadErrorPartial and not
    // ExitDamaged. A missing verdict counts as cut, which also makes the dereference below valid.
    if (result.cut || !result.verdict)
        return ExitReadErrorPartial;
    return *result.verdict == core::SurfaceVerdict::damaged ? ExitDamaged : ExitMeasured;
}

int runSurface(const Options& options, core::Language language, char separator, std::ostream& out, std::ostream& err,
               StatusLine statusLine, const std::function<core::KeepOutcome(core::StoredResult&)>& keep)
{
    if (!options.surface) {
        err << "kalderyn-cli: " << core::say(core::texts::SurfaceOptionsAlone, language) << '\n' << usageText(language);
        return ExitBadArguments;
    }
    // Ctrl-C, SIGTERM or SIGHUP stops the scan at its next read, and the map and what was
    // found are kept; a second one ends the program at once.
    std::stop_source stop;
    // Copies of a stop_source share one state, so a request made through this copy reaches each
    // token taken from stop. It is set before the medium is opened and lives until the function
    // returns, so it covers the opening, the scan and the file lookup.
    const SignalStop signalStop(stop);
    // Looking the medium up touches its volume, which may never answer (a stopped FUSE
    // daemon, a stale network mount): asked off this thread, for a time at most.
    platform::MediumSurfaceSource source;
    core::SurfaceMedium medium;
    try {
        medium = source.open(options.surfacePath, stop.get_token());
    } catch (const core::RunStopped&) {
        return ExitStopped; // nothing was read
    }
    const core::SurfaceOptions scanOptions = [&] {
        core::SurfaceOptions o;
        o.retries = options.retries;
        return o;
    }();

    // Goes on from the map; one that is not a map of this medium is refused and left alone.
    core::SurfaceResult result;
    // Done before Progress exists, so a refused map returns while nothing here can yet save over
    // it.
    try {
        bool resumed = false;
        result = core::surfaceBeginning(source, *medium.reader, options.mapPath, scanOptions, resumed);
        if (resumed)
            err << terminalText(core::surfaceResumedText(result, options.mapPath, language, separator)) << '\n';
    } catch (const core::MapRefused& refused) {
        err << terminalText(refused.text(language)) << '\n';
        return ExitIoError;
    }

    Progress progress(err, statusLine, language, separator, options.mapPath);
    // Updates result in place; from here on it holds the whole scan or the part done before it
    // ended.
    core::runSurfaceScan(*medium.reader, source.clock(), result, scanOptions, stop.get_token(), &progress);
    // The result may go to the same terminal, and must not start on the progress line.
    progress.clear();

    // The files are looked up only where something reads badly: the walk costs time.
    core::FilesAtRisk risk;
    // Not after a stop: the user asked for the result now. A result whose files were not
    // looked for is shown, and said so, but not kept: it would say no file is at risk.
    bool filesNotLooked = false;
    if (!result.unreadable.empty() || !result.slow.empty()) {
        try {
            // A stop during the scan takes the same path as one during the walk: the catch below
            // sets the flag and risk stays empty.
            if (stop.stop_requested())
                throw core::RunStopped();
            risk = core::filesAtRisk(result, source.placedFiles(medium.volume, stop.get_token()));
        } catch (const core::RunStopped&) {
            filesNotLooked = true;
        }
    }
    // The speed across the medium, as a drive scan's curve is written.
    const core::ScanResult speed = core::surfaceSpeedScan(result);
    bool curveFailed = false;
    // With no points there is nothing to draw: no file is written, and that is not counted as a
    // failure.
    if (!options.curvePath.empty() && !speed.points.empty()) {
        const std::string plot = curveIsCsv(options)
                                     ? core::scanCsv(speed)
                                     : curveSvg({{core::scanCurve(speed, medium.device)}}, language, separator);
        if (options.curvePath == "-") {
            out << plot;
        } else if (const std::string failure = platform::writeOwnFile(options.curvePath, plot); !failure.empty()) {
            // Only noted here, so that the result is still kept and shown before the run reports
            // the failure.
            err << writeFailureText(failure, options.curvePath, language) << '\n';
            curveFailed = true;
        }
    }
    // Kept before the document is written, which gives where.
    std::optional<KeptResult> kept;
    std::string keepTold;
    // keep may be an empty function, its default, and calling one would throw.
    if (options.save && keep && !filesNotLooked) {
        if (std::optional<core::StoredResult> stored = core::keptSurfaceScan(
                result, risk, medium.drive, medium.volume, medium.memory, core::Program::CommandLine)) {
            // keep may change the record it is given, so keptResult reads it only afterwards.
            const core::KeepOutcome outcome = keep(*stored);
            kept = keptResult(outcome, *stored);
            // Held back until the result is out, so that it follows the document.
            keepTold = keepOutcomeText(outcome, language);
        }
    }
    // With the curve on standard output, the text moves to err so that the plot stands there
    // alone.
    std::ostream& textOut = options.curvePath == "-" ? err : out;
    if (options.json)
        textOut << surfaceJson(result, risk, options.surfacePath, medium.device, language, kept);
    else
        textOut << surfaceText(result, risk, medium.device, language, separator);
    // Flushed before err is written, so that the messages come after the result when both share a
    // terminal.
    textOut.flush();
    // A skipped lookup and one that found nothing both leave risk.files empty, so the document
    // alone cannot tell them apart.
    if (filesNotLooked)
        err << terminalText(std::string(core::say(core::texts::SurfaceFilesNotLooked, language))) << '\n';
    err << keepTold;
    // The map or the curve asked for could not be written: the result is shown, but the
    // run failed.
    if (!progress.failure().empty() || curveFailed)
        return ExitIoError;
    // Reached only when the map and curve raised no failure: ExitIoError takes precedence over the
    // scan's own status.
    return surfaceExitStatus(result);
}

} // namespace kalderyn::cli
