#include "drivereport.h"

#include "curve.h"
#include "drivescan.h"
#include "systemtext.h"

namespace kalderyn::core {

namespace {

// "3600 Ko/s  X 24,00  X DVD 2,60": the CD's X, and the disc's own X for a DVD or a BD; each
// figure bound to its unit by a no-break space, so that a line never parts them.
std::string speedValue(double bytesPerMs, MediumKind medium, char separator)
{
    std::string value =
        decimalText(bytesPerMs, 0, separator) + "\u00a0Ko/s  X\u00a0" + decimalText(cdFactor(bytesPerMs), 2, separator);
    if (const std::optional<double> own = mediumFactor(bytesPerMs, medium))
        value += "  X\u00a0" + mediumName(medium) + "\u00a0" + decimalText(*own, 2, separator);
    return value;
}

// Tenths of a ms, thousandths below one ms: a read served from memory shows as what it is.
std::string msValue(std::uint64_t ns, char separator)
{
    const double ms = static_cast<double>(ns) / 1e6;
    return decimalText(ms, ms < 1.0 ? 3 : 1, separator) + "\u00a0ms";
}

std::string driveLine(const DriveTestReport& report, Language language)
{
    const DriveIdentity& drive = report.drive;
    std::string name = drive.vendor;
    if (!drive.model.empty())
        name += (name.empty() ? "" : " ") + drive.model;
    if (name.empty())
        name = say(texts::DriveNameUnknown, language);
    if (!drive.revision.empty())
        name += " (" + drive.revision + ")";
    if (!drive.bus.empty())
        name += ", " + drive.bus;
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
    const ReadPath path = report.scan ? report.scan->path : report.access ? report.access->path : ReadPath::device;
    if (report.deviceRefused.empty() && path == ReadPath::device)
        return std::string(say(texts::ReadTheDevice, language));
    const std::string& volume = report.volume.empty() ? report.path : report.volume;
    if (report.deviceRefused.empty())
        return say(texts::ReadTheFiles, language, {volume});
    return say(texts::ReadTheFilesRefused, language, {volume, systemText(report.deviceRefused, language)});
}

void scanRows(const ScanResult& scan, MediumKind medium, Language language, char separator, bool live,
              std::vector<ReportRow>& rows)
{
    rows.push_back({std::string(say(texts::SpinUp, language)),
                    scan.spinUpNs ? decimalText(static_cast<double>(*scan.spinUpNs) / 1e9, 1, separator) + "\u00a0s"
                                  : std::string(say(texts::SpinUpNone, language))});
    if (scan.points.empty() || scan.figures.average <= 0) {
        if (!live)
            rows.push_back(
                {std::string(say(texts::ScanSpeed, language)), std::string(say(texts::NothingTimed, language))});
        return;
    }
    const std::pair<const Text&, double> speeds[] = {{texts::ScanStart, scan.figures.start},
                                                     {texts::ScanEnd, scan.figures.end},
                                                     {texts::ScanAverage, scan.figures.average},
                                                     {texts::ScanLowest, scan.figures.lowest},
                                                     {texts::ScanHighest, scan.figures.highest}};
    for (const auto& [label, value] : speeds)
        rows.push_back({std::string(say(label, language)), speedValue(value, medium, separator)});
    // The pattern is fitted to the whole scan once the tests end: none is said before.
    rows.push_back({std::string(say(texts::ScanPattern, language)),
                    live ? std::string(say(texts::PatternPending, language))
                         : say(texts::PatternAndFit, language,
                               {patternText(scan.pattern, language), decimalText(scan.fit * 100.0, 0, separator)})});
}

// The access test did not begin: the scan before it ended early.
bool accessNotBegun(const DriveTestReport& report)
{
    const AccessResult& access = *report.access;
    return access.cut && !access.readError && access.random.empty() && report.scan && report.scan->cut;
}

void accessRows(const DriveTestReport& report, Language language, char separator, std::vector<ReportRow>& rows)
{
    const AccessResult& access = *report.access;
    const std::string label(say(texts::AccessTime, language));
    if (accessNotBegun(report)) {
        rows.push_back({label, std::string(say(report.scan->readError ? texts::AccessNotBegunReadError
                                                                      : texts::AccessNotBegunStopped,
                                               language))});
        return;
    }
    const AccessFigures& random = access.randomFigures;
    if (random.reads == 0 || random.average == 0) {
        rows.push_back({label, std::string(say(texts::NothingTimed, language))});
        return;
    }
    rows.push_back({std::string(say(texts::AccessAverage, language)), msValue(random.average, separator)});
    rows.push_back({std::string(say(texts::AccessLowest, language)), msValue(random.lowest, separator)});
    rows.push_back({std::string(say(texts::AccessHighest, language)), msValue(random.highest, separator)});
    if (access.thirdStrokeFigures.reads > 0)
        rows.push_back(
            {std::string(say(texts::ThirdStroke, language)), msValue(access.thirdStrokeFigures.average, separator)});
    if (access.fullStrokeFigures.reads > 0)
        rows.push_back(
            {std::string(say(texts::FullStroke, language)), msValue(access.fullStrokeFigures.average, separator)});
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
    words.read = readLine(report, language);
    if (report.memory)
        words.memory = memoryMediumSentence(*report.memory, language);
    if (report.scan) {
        const ScanResult& scan = *report.scan;
        words.extent = say(scan.mode == ScanMode::full ? texts::FullScanExtent : texts::QuickScanExtent, language,
                           {std::to_string(scan.points.size()),
                            decimalText(static_cast<double>(scan.coveredBytes) / BytesPerMo, 0, separator),
                            decimalText(static_cast<double>(scan.mediumBytes) / BytesPerMo, 0, separator)});
        scanRows(scan, report.drive.medium, language, separator, live, words.rows);
        if (scan.readError)
            words.endings.push_back(readErrorSentence(*scan.readError, language, separator));
        else if (scan.cut && !live)
            words.endings.emplace_back(say(texts::ScanStopped, language));
    }
    if (report.access && !live) {
        accessRows(report, language, separator, words.rows);
        const AccessResult& access = *report.access;
        if (access.readError)
            words.endings.push_back(readErrorSentence(*access.readError, language, separator));
        else if (access.cut && !accessNotBegun(report))
            words.endings.emplace_back(say(texts::AccessStopped, language));
    }
    return words;
}

std::string reportRowLine(const ReportRow& row, Language language)
{
    return say(texts::ReportRowLine, language, {row.label, row.value});
}

std::string readErrorSentence(const ReadFailure& failure, Language language, char separator)
{
    return say(texts::ReadErrorLine, language,
               {std::to_string(failure.position),
                decimalText(static_cast<double>(failure.position) / BytesPerMo, 1, separator),
                systemText(failure.text, language), failure.path});
}

std::string failureText(const std::string& frenchText, const std::string& path, Language language)
{
    return say(texts::FailureAndPath, language, {systemText(frenchText, language), path});
}

} // namespace kalderyn::core
