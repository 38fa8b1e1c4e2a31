/*
 * Turns a DriveTestReport into sentences and rows, then flattens those into plain lines or a
 * one-line title. driveReportWords is the step that reads the report: it fills a fresh
 * DriveReportWords through the line helpers, then scanRows, then accessRows, and the two
 * formatters work from that result alone. The scan must come before the access test, since
 * scanRows finds the average by its index and the endings keep the order in which they are added.
 * A missing part is an empty string or an absent row, which the formatters pass over. Nothing is
 * kept between calls.
 */
#include "drivereport.h"

#include "curve.h"
#include "drivescan.h"
#include "stored.h"
#include "systemtext.h"

#include <cmath>
#include <tuple>

namespace kalderyn::core {

namespace {

// "3600 Ko/s  X 24,00  X DVD 2,60": the CD's X, and the disc's own X for a DVD or a BD; each
// figure bound to its unit by a no-break space, so that a line never parts them.
std::string speedValue(double bytesPerMs, MediumKind medium, char separator)
{
    // One byte per ms is 1000 bytes per second, so the rate prints as Ko/s with no conversion:
    // 3600 gives "3600", and 3600 / 150 gives the X of 24,00.
    std::string value =
        decimalText(bytesPerMs, 0, separator) + "\u00a0Ko/s  X\u00a0" + decimalText(cdFactor(bytesPerMs), 2, separator);
    // mediumFactor has a value for a DVD or a BD; for a CD or an unknown disc the text ends at the
    // CD's X.
    if (const std::optional<double> own = mediumFactor(bytesPerMs, medium))
        value += "  X\u00a0" + mediumName(medium) + "\u00a0" + decimalText(*own, 2, separator);
    return value;
}

// Tenths of a ms, thousandths below one ms: a read served from memory shows as what it is.
std::string msValue(std::uint64_t ns, char separator)
{
    const double ms = static_cast<double>(ns) / 1e6;
    // The unrounded value picks the decimals: 850,000 ns is 0.85 ms and shows as 0,850, while
    // 12,340,000 ns shows as 12,3.
    return decimalText(ms, ms < 1.0 ? 3 : 1, separator) + "\u00a0ms";
}

// Vendor and model joined by one space, or whichever of the two is there; the unknown-drive text
// stands in when both are empty, so the title and the drive line have a name to begin with.
std::string driveName(const DriveTestReport& report, Language language)
{
    const DriveIdentity& drive = report.drive;
    std::string name = drive.vendor;
    if (!drive.model.empty())
        name += (name.empty() ? "" : " ") + drive.model;
    if (name.empty())
        name = say(texts::DriveNameUnknown, language);
    return name;
}

std::string driveLine(const DriveTestReport& report, Language language)
{
    const DriveIdentity& drive = report.drive;
    std::string name = driveName(report, language);
    if (!drive.revision.empty())
        name += " (" + drive.revision + ")";
    if (!drive.bus.empty())
        name += ", " + drive.bus;
    // removable may hold no value, and then neither word is said. No comma is added here or for
    // the disc below, unlike for the bus, so these texts must bring their own separator.
    if (drive.removable)
        name += say(*drive.removable ? texts::DriveRemovable : texts::DriveFixed, language);
    // A disc named says the drive is an optical one already.
    if (drive.medium != MediumKind::unknown)
        name += say(texts::DriveDisc, language, {mediumName(drive.medium)});
    else if (drive.optical)
        name += say(texts::DriveOptical, language);
    return say(texts::DriveLine, language, {name + ", " + report.device});
}

std::string readLine(const DriveTestReport& report, Language language)
{
    // The scan's path wins over the access test's; with neither result yet, the device is assumed.
    const ReadPath path = report.scan ? report.scan->path : report.access ? report.access->path : ReadPath::device;
    if (report.deviceRefused.empty() && path == ReadPath::device)
        return std::string(say(texts::ReadTheDevice, language));
    // A refused device gets here whatever the path says, so that the reason for the refusal is
    // told. The report's path stands in for a volume with no name.
    const std::string& volume = report.volume.empty() ? report.path : report.volume;
    if (report.deviceRefused.empty())
        return say(texts::ReadTheFiles, language, {volume});
    return say(texts::ReadTheFilesRefused, language, {volume, systemText(report.deviceRefused, language)});
}

ReportRow row(const Text& label, std::string value, const Text& hint, Language language)
{
    return {std::string(say(label, language)), std::move(value), std::string(say(hint, language))};
}

// The short form, for the headline; patternText gives the long one for the table. A new
// RatePattern needs a case in both, or it reads as unknown.
std::string_view patternWord(RatePattern pattern, Language language)
{
    switch (pattern) {
    case RatePattern::cav:
        return say(texts::PatternCavShort, language);
    case RatePattern::clv:
        return say(texts::PatternClvShort, language);
    case RatePattern::zoned:
        return say(texts::PatternZonedShort, language);
    case RatePattern::unknown:
        break;
    }
    return say(texts::PatternUnknownShort, language);
}

// The speeds first, the average among them; the pattern; the spin-up last, a wait before
// the figures rather than one of them.
void scanRows(const ScanResult& scan, MediumKind medium, Language language, char separator, bool live,
              DriveReportWords& words)
{
    std::vector<ReportRow>& rows = words.rows;
    // Built before the early return because both ways out add it as the last scan row. A wait of
    // 1,800,000,000 ns shows as 1,8 s; no value means that no spin-up was noticed.
    const ReportRow spinUp =
        row(texts::SpinUp,
            scan.spinUpNs ? decimalText(static_cast<double>(*scan.spinUpNs) / 1e9, 1, separator) + "\u00a0s"
                          : std::string(say(texts::SpinUpNone, language)),
            texts::SpinUpHint, language);
    // scanFigures leaves the average at 0 when there are no points or their times add up to 0.
    // During a live run that may just mean too early, so the row saying that nothing was timed
    // waits for the end. The headline gets nothing from the scan here.
    if (scan.points.empty() || scan.figures.average <= 0) {
        if (!live)
            rows.push_back(
                row(texts::ScanSpeed, std::string(say(texts::NothingTimed, language)), texts::ScanSpeedHint, language));
        rows.push_back(spinUp);
        return;
    }
    // The order is the order of the rows, and the average must stay third: the headline takes it
    // by index below.
    const std::tuple<const Text&, double, const Text&> speeds[] = {
        {texts::ScanStart, scan.figures.start, texts::ScanStartHint},
        {texts::ScanEnd, scan.figures.end, texts::ScanEndHint},
        {texts::ScanAverage, scan.figures.average, texts::ScanAverageHint},
        {texts::ScanLowest, scan.figures.lowest, texts::ScanLowestHint},
        {texts::ScanHighest, scan.figures.highest, texts::ScanHighestHint}};
    for (const auto& [label, value, hint] : speeds)
        rows.push_back(row(label, speedValue(value, medium, separator), hint, language));
    // Index 2 is the average only because rows was empty on entry. A row added before the speeds,
    // or a call to accessRows first, would put another figure in the headline.
    words.headline.push_back(rows[2]);
    // The pattern is fitted to the whole scan once the tests end: none is said before.
    rows.push_back(row(texts::ScanPattern,
                       live ? std::string(say(texts::PatternPending, language))
                            : say(texts::PatternAndFit, language,
                                  {patternText(scan.pattern, language), decimalText(scan.fit * 100.0, 0, separator)}),
                       texts::ScanPatternHint, language));
    // The headline takes the pattern's short word and no fit; the table row above adds the fit as
    // a percentage, 0.973 showing as 97.
    words.headline.push_back(
        row(texts::ScanPattern,
            std::string(live ? say(texts::PatternPending, language) : patternWord(scan.pattern, language)),
            texts::ScanPatternHint, language));
    rows.push_back(spinUp);
}

// The access test did not begin: the scan before it ended early.
bool accessNotBegun(const DriveTestReport& report)
{
    // report.access must hold a value. runDriveTests leaves such a result, cut and with no reads,
    // when it skips the access test; the test for a cut scan tells that from an access test run
    // alone and stopped before its first read.
    const AccessResult& access = *report.access;
    return access.cut && !access.readError && access.random.empty() && report.scan && report.scan->cut;
}

void accessRows(const DriveTestReport& report, Language language, char separator, DriveReportWords& words)
{
    std::vector<ReportRow>& rows = words.rows;
    const AccessResult& access = *report.access;
    if (accessNotBegun(report)) {
        // accessNotBegun has already found report.scan set, so it is read here without a test. A
        // read error in the scan and a stop get different words.
        rows.push_back(
            row(texts::AccessTime,
                std::string(say(report.scan->readError ? texts::AccessNotBegunReadError : texts::AccessNotBegunStopped,
                                language)),
                texts::AccessTimeHint, language));
        return;
    }
    const AccessFigures& random = access.randomFigures;
    // The average is a whole number of ns and is 0 when no random read was timed. Returning here
    // leaves out the stroke rows as well.
    if (random.reads == 0 || random.average == 0) {
        rows.push_back(
            row(texts::AccessTime, std::string(say(texts::NothingTimed, language)), texts::AccessTimeHint, language));
        return;
    }
    rows.push_back(row(texts::AccessAverage, msValue(random.average, separator), texts::AccessTimeHint, language));
    // Must directly follow the average's row, since it copies whichever row is last.
    words.headline.push_back(rows.back());
    rows.push_back(row(texts::AccessLowest, msValue(random.lowest, separator), texts::AccessLowestHint, language));
    rows.push_back(row(texts::AccessHighest, msValue(random.highest, separator), texts::AccessHighestHint, language));
    // A test cut during the random reads has no stroke reads; their rows are left out rather than
    // shown as 0 ms.
    if (access.thirdStrokeFigures.reads > 0)
        rows.push_back(row(texts::ThirdStroke, msValue(access.thirdStrokeFigures.average, separator),
                           texts::ThirdStrokeHint, language));
    if (access.fullStrokeFigures.reads > 0)
        rows.push_back(row(texts::FullStroke, msValue(access.fullStrokeFigures.average, separator),
                           texts::FullStrokeHint, language));
}

// "1 min 12 s", "8,4 s".
std::string tookText(std::uint64_t ns, Language language, char separator)
{
    const double seconds = static_cast<double>(ns) / 1e9;
    if (seconds < 60.0)
        return say(texts::ReportTookSeconds, language, {decimalText(seconds, 1, separator)});
    // Rounded to whole seconds before the split, so that the seconds stay below 60: 119.6 s
    // becomes 120 and gives 2 min 0 s, not 1 min 60 s.
    const auto whole = static_cast<std::uint64_t>(std::llround(seconds));
    return say(texts::ReportTookMinutes, language, {std::to_string(whole / 60), std::to_string(whole % 60)});
}

std::string_view kindText(const DriveTestReport& report, Language language)
{
    // With both tests in the report the scan's mode names the kind; with neither, the empty view
    // makes whenLine leave the kind out.
    if (report.scan)
        return say(report.scan->mode == ScanMode::full ? texts::ReportFullScan : texts::ReportQuickScan, language);
    if (report.access)
        return say(texts::ReportAccessOnly, language);
    return {};
}

std::string whenLine(const DriveTestReport& report, Language language, char separator, bool live)
{
    if (report.startedUtc.empty())
        return {};
    std::string line = say(texts::ReportWhen, language, {shownDate(report.startedUtc)});
    if (const std::string_view kind = kindText(report, language); !kind.empty())
        line += ", " + std::string(kind);
    // runDriveTests sets tookNs after the last test, so a live report has no duration to tell.
    if (!live && report.tookNs > 0)
        line += ", " + say(texts::ReportTook, language, {tookText(report.tookNs, language, separator)});
    return line;
}

} // namespace

std::string_view patternText(RatePattern pattern, Language language)
{
    switch (pattern) {
    case RatePattern::cav:
        return say(texts::PatternCav, language);
    case RatePattern::clv:
        return say(texts::PatternClv, language);
    case RatePattern::zoned:
        return say(texts::PatternZoned, language);
    case RatePattern::unknown:
        break;
    }
    return say(texts::PatternUnknown, language);
}

DriveReportWords driveReportWords(const DriveTestReport& report, Language language, char separator, bool live)
{
    DriveReportWords words;
    words.drive = driveLine(report, language);
    words.driveName = driveName(report, language);
    words.when = whenLine(report, language, separator, live);
    words.read = readLine(report, language);
    if (report.memory)
        words.memory = memoryMediumSentence(*report.memory, language);
    if (report.scan) {
        const ScanResult& scan = *report.scan;
        // The first number counts the points, that is the zones timed so far, so it grows during a
        // live scan and stays short after a cut one.
        words.extent = say(scan.mode == ScanMode::full ? texts::FullScanExtent : texts::QuickScanExtent, language,
                           {std::to_string(scan.points.size()),
                            decimalText(static_cast<double>(scan.coveredBytes) / BytesPerMo, 0, separator),
                            decimalText(static_cast<double>(scan.mediumBytes) / BytesPerMo, 0, separator)});
        scanRows(scan, report.drive.medium, language, separator, live, words);
        // runScan sets cut along with readError, so the error is looked at first; otherwise a
        // failed read would be told as a stop. An error is told even while live, a stop is not.
        if (scan.readError)
            words.endings.push_back(readErrorSentence(*scan.readError, language, separator));
        else if (scan.cut && !live)
            words.endings.emplace_back(say(texts::ScanStopped, language));
    }
    // While live the access test is left out whole, its read error included.
    if (report.access && !live) {
        accessRows(report, language, separator, words);
        const AccessResult& access = *report.access;
        // The error comes first here too, as runAccess also sets cut with it. A test that did not
        // begin already has its reason in its row, so no ending repeats it.
        if (access.readError)
            words.endings.push_back(readErrorSentence(*access.readError, language, separator));
        else if (access.cut && !accessNotBegun(report))
            words.endings.emplace_back(say(texts::AccessStopped, language));
    }
    return words;
}

std::vector<std::string> driveReportLines(const DriveReportWords& words, Language language)
{
    std::vector<std::string> lines;
    // Pointers to the members, in printing order; an empty one leaves no blank line.
    for (const std::string* line : {&words.drive, &words.read, &words.memory, &words.extent, &words.when})
        if (!line->empty())
            lines.push_back(*line);
    for (const ReportRow& row : words.rows)
        lines.push_back("  " + reportRowLine(row, language));
    for (const std::string& ending : words.endings)
        lines.push_back("  " + ending);
    return lines;
}

std::string driveReportTitle(const DriveReportWords& words, Language language)
{
    std::string title = words.driveName;
    if (!words.when.empty())
        title += " \u2014 " + words.when;
    // A dash sets the figures off from what precedes them and a middle dot parts them from each
    // other: average speed · pattern · average access time, less those not measured.
    for (std::size_t i = 0; i < words.headline.size(); ++i)
        title += (i == 0 ? " \u2014 " : " \u00b7 ") + reportRowLine(words.headline[i], language);
    return title;
}

// The lines and the title both come through here, so a figure reads the same in each. The mark
// between label and value belongs to the language's text; the hint is left out.
std::string reportRowLine(const ReportRow& row, Language language)
{
    return say(texts::ReportRowLine, language, {row.label, row.value});
}

std::string readErrorSentence(const ReadFailure& failure, Language language, char separator)
{
    // The position is where the failed read began, given in bytes and then in Mo; the bad place
    // may lie further on within that read. The order of the values must match the catalogue's
    // text.
    return say(texts::ReadErrorLine, language,
               {std::to_string(failure.position),
                decimalText(static_cast<double>(failure.position) / BytesPerMo, 1, separator),
                systemText(failure.text, language), failure.path});
}

// For an error with no report to go in, such as the IoError that runDriveTests throws when a read
// failed before anything was measured: it carries a text and a path, the two parts joined here.
std::string failureText(const std::string& frenchText, const std::string& path, Language language)
{
    return say(texts::FailureAndPath, language, {systemText(frenchText, language), path});
}

} // namespace kalderyn::core
