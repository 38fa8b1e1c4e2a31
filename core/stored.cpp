#include "stored.h"

#include "commun.h"
#include "curve.h"
#include "drivereport.h"
#include "drivescan.h"
#include "results.h"
#include "surfacereport.h"
#include "visibletext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>

namespace kalderyn::core {

namespace {

struct KindEntry {
    StoredKind kind;
    std::string_view name;
    const Text& text;
};

constexpr std::array<KindEntry, 7> kinds = {{
    {StoredKind::MediaFolder, "media_folder", texts::KindMediaFolder},
    {StoredKind::FoundFiles, "found_files", texts::KindFoundFiles},
    {StoredKind::Folder, "folder", texts::KindFolder},
    {StoredKind::DriveScan, "drive_scan", texts::KindDriveScan},
    {StoredKind::AccessTest, "access_test", texts::KindAccessTest},
    {StoredKind::SurfaceScan, "surface", texts::KindSurfaceScan},
    {StoredKind::Other, "other", texts::KindOther},
}};

constexpr std::array<std::pair<ScanMode, std::string_view>, 2> scanModes = {{
    {ScanMode::quick, "quick"},
    {ScanMode::full, "full"},
}};

constexpr std::array<std::pair<RatePattern, std::string_view>, 4> patterns = {{
    {RatePattern::unknown, "unknown"},
    {RatePattern::cav, "cav"},
    {RatePattern::clv, "clv"},
    {RatePattern::zoned, "zoned"},
}};

template <typename Value, std::size_t N>
std::string_view nameIn(const std::array<std::pair<Value, std::string_view>, N>& table, Value value)
{
    for (const auto& [v, name] : table)
        if (v == value)
            return name;
    return table[0].second;
}

template <typename Value, std::size_t N>
std::optional<Value> valueIn(const std::array<std::pair<Value, std::string_view>, N>& table, std::string_view name)
{
    for (const auto& [v, known] : table)
        if (known == name)
            return v;
    return std::nullopt;
}

constexpr unsigned char curveFormat = 1;
// A packed curve never holds more samples than this: a longer count is not ours.
constexpr std::uint64_t maxPackedSamples = 1u << 24;

void putVarint(std::string& out, std::uint64_t value)
{
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

bool getVarint(std::string_view text, std::size_t& pos, std::uint64_t& value)
{
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos >= text.size())
            return false;
        const auto byte = static_cast<unsigned char>(text[pos++]);
        const std::uint64_t bits = byte & 0x7Fu;
        if (shift == 63 && bits > 1)
            return false;
        value |= bits << shift;
        if ((byte & 0x80) == 0)
            return true;
    }
    return false;
}

std::uint64_t zigzag(std::int64_t value)
{
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

std::int64_t unzigzag(std::uint64_t value)
{
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

} // namespace

std::string_view kindName(StoredKind kind)
{
    for (const KindEntry& entry : kinds)
        if (entry.kind == kind)
            return entry.name;
    return kinds[0].name;
}

std::optional<StoredKind> kindFromName(std::string_view name)
{
    for (const KindEntry& entry : kinds)
        if (entry.name == name)
            return entry.kind;
    return std::nullopt;
}

std::string kindText(StoredKind kind, Language language)
{
    for (const KindEntry& entry : kinds)
        if (entry.kind == kind)
            return std::string(say(entry.text, language));
    return {};
}

std::string_view scanModeName(ScanMode mode)
{
    return nameIn(scanModes, mode);
}

std::optional<ScanMode> scanModeFromName(std::string_view name)
{
    return valueIn(scanModes, name);
}

std::string_view patternName(RatePattern pattern)
{
    return nameIn(patterns, pattern);
}

std::optional<RatePattern> patternFromName(std::string_view name)
{
    return valueIn(patterns, name);
}

std::string StoredResult::place() const
{
    if (!drive.empty())
        return drive;
    if (!label.empty() && !mountPoint.empty())
        return label + " (" + mountPoint + ")";
    if (!mountPoint.empty())
        return mountPoint;
    return label;
}

std::string StoredResult::mediumKey() const
{
    if (!uuid.empty())
        return "uuid\n" + uuid;
    if (!label.empty() || !mountPoint.empty())
        return "volume\n" + label + '\n' + mountPoint;
    return "drive\n" + drive;
}

std::string StoredResult::mediumName() const
{
    if (!label.empty() || !mountPoint.empty()) {
        StoredResult volume = *this;
        volume.drive.clear();
        return volume.place();
    }
    return drive;
}

std::vector<FileCurve> StoredResult::curves() const
{
    std::vector<FileCurve> curves;
    std::uint64_t runOffset = 0;
    for (const StoredFile& file : files) {
        curves.push_back(FileCurve{file.path, runOffset, file.curve});
        runOffset += file.bytes;
    }
    return curves;
}

StoredResult storedResultOf(const RunReport& report, StoredKind kind, int testNumber, std::string takenUtc)
{
    StoredResult stored;
    stored.takenUtc = std::move(takenUtc);
    stored.kind = kind;
    stored.bytes = report.result.bytes;
    stored.ms = report.result.ms;
    stored.ns = report.result.ns;
    stored.speed = report.result.speed;
    stored.factor = factorText(factorOf(report.result.speed), '.');
    stored.speedExact = precisionOf(report.result, report.files.size(), report.deviceBytes).speedExact;
    stored.testNumber = testNumber;
    stored.caveats = caveatsOf(report);
    for (std::size_t i = 0; i < report.files.size(); ++i) {
        const FileTiming& timing = report.files[i];
        StoredFile file{timing.path, timing.listedBytes, timing.bytes, timing.ms, timing.ns, timing.cacheDropped, {}};
        // Curves come in reading order, one per file timed.
        if (i < report.result.curves.size() && report.result.curves[i].path == timing.path)
            file.curve = report.result.curves[i].samples;
        stored.files.push_back(std::move(file));
    }
    return stored;
}

namespace {

// The caveats of a drive test kept: that its medium is served from memory.
std::vector<Caveat> driveCaveatsOf(const DriveTestReport& report)
{
    if (!report.memory)
        return {};
    Caveat caveat;
    caveat.kind = Caveat::MemoryMedium;
    caveat.backing = report.memory->backing;
    caveat.path = report.memory->file;
    return {caveat};
}

} // namespace

std::string driveNameOf(const DriveIdentity& drive, const std::string& device)
{
    std::string name = drive.vendor;
    if (!drive.model.empty())
        name += (name.empty() ? "" : " ") + drive.model;
    return name.empty() ? device : name;
}

std::optional<StoredResult> storedScanOf(const DriveTestReport& report)
{
    if (!report.scan || report.scan->cut || report.scan->points.empty() || report.scan->figures.average <= 0)
        return std::nullopt;
    const ScanResult& scan = *report.scan;
    StoredResult stored;
    stored.kind = StoredKind::DriveScan;
    stored.mountPoint = report.volume;
    stored.drive = driveNameOf(report.drive, report.device);
    for (const ScanPoint& point : scan.points) {
        stored.bytes += point.bytes;
        stored.ns += point.ns;
    }
    stored.ms = stored.ns / 1'000'000;
    stored.speed = std::llround(scan.figures.average);
    stored.factor = factorText(factorOf(stored.speed), '.');
    stored.speedExact = scan.figures.average;
    stored.caveats = driveCaveatsOf(report);
    StoredScan figures;
    figures.mode = scan.mode;
    figures.startKoS = scan.figures.start;
    figures.endKoS = scan.figures.end;
    figures.lowestKoS = scan.figures.lowest;
    figures.highestKoS = scan.figures.highest;
    figures.pattern = scan.pattern;
    figures.fit = scan.fit;
    if (scan.spinUpNs)
        figures.spinUpMs = static_cast<double>(*scan.spinUpNs) / 1e6;
    stored.scan = figures;
    FileCurve curve = scanCurve(scan, report.device);
    stored.files.push_back(StoredFile{report.device, scan.mediumBytes, stored.bytes,
                                      static_cast<std::uint32_t>(stored.ms), stored.ns, true,
                                      std::move(curve.samples)});
    return stored;
}

std::optional<StoredResult> storedAccessOf(const DriveTestReport& report)
{
    if (!report.access || report.access->cut || report.access->randomFigures.reads == 0)
        return std::nullopt;
    const AccessResult& access = *report.access;
    StoredResult stored;
    stored.kind = StoredKind::AccessTest;
    stored.mountPoint = report.volume;
    stored.drive = driveNameOf(report.drive, report.device);
    for (const auto* samples : {&access.random, &access.thirdStroke, &access.fullStroke})
        for (const AccessSample& sample : *samples) {
            stored.bytes += access.blockBytes;
            stored.ns += sample.ns;
        }
    stored.ms = stored.ns / 1'000'000;
    const auto ms = [](std::uint64_t ns) { return static_cast<double>(ns) / 1e6; };
    stored.access = StoredAccess{ms(access.randomFigures.average), ms(access.randomFigures.lowest),
                                 ms(access.randomFigures.highest), ms(access.thirdStrokeFigures.average),
                                 ms(access.fullStrokeFigures.average)};
    stored.caveats = driveCaveatsOf(report);
    return stored;
}

std::optional<SurfaceVerdict> surfaceVerdictFromWord(std::string_view word)
{
    for (const SurfaceVerdict verdict : {SurfaceVerdict::good, SurfaceVerdict::worn, SurfaceVerdict::damaged})
        if (surfaceVerdictWord(verdict) == word)
            return verdict;
    return std::nullopt;
}

std::string_view readPathWord(ReadPath path)
{
    return path == ReadPath::device ? "device" : "files";
}

std::optional<ReadPath> readPathFromWord(std::string_view word)
{
    if (word == "device")
        return ReadPath::device;
    if (word == "files")
        return ReadPath::files;
    return std::nullopt;
}

std::optional<StoredResult> storedSurfaceOf(const SurfaceResult& result, const FilesAtRisk& risk,
                                            const DriveIdentity& drive)
{
    if (result.cut || !result.verdict)
        return std::nullopt;
    StoredResult stored;
    stored.kind = StoredKind::SurfaceScan;
    stored.drive = driveNameOf(drive, drive.device);
    // The rate the scan says: this run's bytes read over its time.
    stored.bytes = result.runBytes;
    stored.ns = result.runNs;
    stored.ms = stored.ns / 1'000'000;
    if (stored.ns > 0) {
        const double rate = surfaceRateKoS(result);
        stored.speed = std::llround(rate);
        stored.factor = factorText(factorOf(stored.speed), '.');
        stored.speedExact = rate;
    } else {
        stored.factor = factorText(factorOf(0), '.');
    }
    StoredSurface surface;
    surface.verdict = *result.verdict;
    surface.path = result.path;
    surface.blockBytes = result.blockBytes;
    surface.mediumBytes = result.mediumBytes;
    surface.readableBytes = result.readableBytes;
    if (result.spinUpNs)
        surface.spinUpMs = static_cast<double>(*result.spinUpNs) / 1e6;
    surface.buckets = result.buckets;
    surface.map = result.map.blocks();
    surface.unreadable = result.unreadable;
    surface.slow = result.slow;
    surface.recovered = result.recovered;
    surface.files = risk.files;
    stored.surface = std::move(surface);
    // The device read, with the speed across it as its curve: the plots draw it as a scan's.
    stored.files.push_back(StoredFile{drive.device, result.mediumBytes, stored.bytes,
                                      static_cast<std::uint32_t>(stored.ms), stored.ns, true,
                                      scanCurve(surfaceSpeedScan(result), drive.device).samples});
    return stored;
}

KeptSurface keptSurfaceOf(const StoredSurface& surface)
{
    KeptSurface kept;
    SurfaceResult& result = kept.result;
    result.path = surface.path;
    result.mediumBytes = surface.mediumBytes;
    result.readableBytes = surface.readableBytes;
    result.blockBytes = surface.blockBytes;
    result.map = RescueMap(surface.mediumBytes);
    for (const MapBlock& block : surface.map)
        result.map.set(block.position, block.bytes, block.status);
    result.map.currentStatus = '+';
    result.buckets = surface.buckets;
    result.unreadable = surface.unreadable;
    result.slow = surface.slow;
    result.recovered = surface.recovered;
    if (surface.spinUpMs)
        result.spinUpNs = static_cast<std::uint64_t>(std::llround(*surface.spinUpMs * 1e6));
    result.verdict = surface.verdict;
    kept.risk.files = surface.files;
    return kept;
}

bool sameSurfaceMedium(const StoredResult& a, const StoredResult& b)
{
    if (!a.surface || !b.surface || a.surface->mediumBytes != b.surface->mediumBytes)
        return false;
    if (!a.uuid.empty() && !b.uuid.empty())
        return a.uuid == b.uuid;
    // Without a UUID: a loop or a hot-plugged drive may come back under another node, but
    // its volume keeps its label and where it is mounted.
    return a.label == b.label && (a.drive == b.drive || (!a.mountPoint.empty() && a.mountPoint == b.mountPoint));
}

std::vector<MediumRange> rangesLess(const std::vector<MediumRange>& a, const std::vector<MediumRange>& b)
{
    std::vector<MediumRange> out;
    std::size_t j = 0;
    for (const MediumRange& range : a) {
        std::uint64_t at = range.offset;
        while (j < b.size() && b[j].end() <= at)
            ++j;
        for (std::size_t k = j; k < b.size() && b[k].offset < range.end(); ++k) {
            if (b[k].offset > at)
                out.push_back({at, b[k].offset - at});
            at = std::max(at, b[k].end());
        }
        if (at < range.end())
            out.push_back({at, range.end() - at});
    }
    return out;
}

namespace {

// Ranges of both lists as one, in increasing position, touching ones joined.
std::vector<MediumRange> rangesJoined(const std::vector<MediumRange>& a, const std::vector<MediumRange>& b)
{
    std::vector<MediumRange> all = a;
    all.insert(all.end(), b.begin(), b.end());
    std::sort(all.begin(), all.end(), [](const MediumRange& x, const MediumRange& y) { return x.offset < y.offset; });
    std::vector<MediumRange> out;
    for (const MediumRange& range : all) {
        if (!out.empty() && range.offset <= out.back().end())
            out.back().bytes = std::max(out.back().end(), range.end()) - out.back().offset;
        else
            out.push_back(range);
    }
    return out;
}

// How a file's share of places that read badly moved from one scan to the next: the
// bytes that became unreadable, and those more at risk beside them (slow). Nothing when
// none did.
std::optional<FileAtRisk> fileWorse(const std::string& path, const FileAtRisk& before, const FileAtRisk& after)
{
    const auto more = [](std::uint64_t was, std::uint64_t is) { return is > was ? is - was : 0; };
    FileAtRisk worse{path, more(before.unreadableBytes, after.unreadableBytes), 0};
    worse.slowBytes = more(before.bytes() + worse.unreadableBytes, after.bytes());
    if (worse.bytes() == 0)
        return std::nullopt;
    return worse;
}

} // namespace

SurfaceChanges surfaceChanges(const StoredSurface& earlier, const StoredSurface& later)
{
    SurfaceChanges changes;
    changes.newlyUnreadable = rangesLess(later.unreadable, earlier.unreadable);
    changes.newlySlow = rangesLess(later.slow, rangesJoined(earlier.slow, earlier.unreadable));
    changes.readableAgain = rangesLess(earlier.unreadable, later.unreadable);
    changes.noLongerSlow = rangesLess(earlier.slow, rangesJoined(later.slow, later.unreadable));
    std::map<std::string, FileAtRisk> before, after;
    for (const FileAtRisk& file : earlier.files)
        before.emplace(file.path, file);
    for (const FileAtRisk& file : later.files)
        after.emplace(file.path, file);
    const auto in = [](const std::map<std::string, FileAtRisk>& files, const std::string& path) {
        const auto it = files.find(path);
        return it == files.end() ? FileAtRisk{path, 0, 0} : it->second;
    };
    for (const FileAtRisk& file : later.files)
        if (std::optional<FileAtRisk> worse = fileWorse(file.path, in(before, file.path), file))
            changes.worse.push_back(std::move(*worse));
    std::set<std::string> seen;
    for (const std::vector<FileAtRisk>* list : {&later.files, &earlier.files})
        for (const FileAtRisk& file : *list)
            if (seen.insert(file.path).second)
                if (std::optional<FileAtRisk> better =
                        fileWorse(file.path, in(after, file.path), in(before, file.path)))
                    changes.better.push_back(std::move(*better));
    return changes;
}

std::vector<std::string> surfaceChangesLines(const SurfaceChanges& changes, std::int64_t earlierId,
                                             std::uint64_t mediumBytes, Language language, char separator)
{
    std::vector<std::string> lines{say(texts::SurfaceSince, language, {std::to_string(earlierId)})};
    const auto areas = [&](const Text& heading, const std::vector<MediumRange>& list) {
        if (list.empty())
            return;
        lines.emplace_back(say(heading, language));
        for (const MediumRange& area : list)
            lines.push_back("  " + surfaceAreaText(area, mediumBytes, language, separator));
    };
    areas(texts::SurfaceNewlyUnreadable, changes.newlyUnreadable);
    areas(texts::SurfaceNewlySlow, changes.newlySlow);
    if (!changes.worse.empty()) {
        lines.emplace_back(say(texts::SurfaceFilesHit, language));
        for (const FileAtRisk& file : changes.worse)
            lines.push_back(
                "  " + file.path + " (" +
                say(texts::SurfaceFileChange, language,
                    {surfaceSizeText(file.unreadableBytes, separator), surfaceSizeText(file.slowBytes, separator)}) +
                ")");
    }
    if (changes.newlyUnreadable.empty() && changes.newlySlow.empty() && changes.worse.empty())
        lines.emplace_back(say(texts::SurfaceNothingWorse, language));
    const auto total = [](const std::vector<MediumRange>& list) {
        std::uint64_t bytes = 0;
        for (const MediumRange& area : list)
            bytes += area.bytes;
        return bytes;
    };
    if (!changes.readableAgain.empty() || !changes.noLongerSlow.empty() || !changes.better.empty())
        lines.push_back(
            say(texts::SurfaceBetter, language,
                {std::to_string(changes.readableAgain.size()), surfaceSizeText(total(changes.readableAgain), separator),
                 std::to_string(changes.noLongerSlow.size()), surfaceSizeText(total(changes.noLongerSlow), separator),
                 std::to_string(changes.better.size())}));
    return lines;
}

std::string accessFigureText(const StoredAccess& access, char separator)
{
    return decimalText(access.averageMs, 2, separator) + " ms";
}

std::optional<double> storedNumber(std::string_view text)
{
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view part = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits = [](std::string_view t) {
        return !t.empty() && t.size() <= 18 &&
               std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // As a JSON number is written: no leading zero but the only one, digits each side of the point.
    if (!digits(whole) || (whole.size() > 1 && whole[0] == '0') || (point != std::string_view::npos && !digits(part)))
        return std::nullopt;
    double value = 0;
    for (const char c : whole)
        value = value * 10 + (c - '0');
    double scale = 1;
    for (const char c : part) {
        scale /= 10;
        value += (c - '0') * scale;
    }
    return value;
}

std::string shownFactor(std::string_view factor, char separator)
{
    if (!storedNumber(factor))
        return "?";
    std::string text(factor);
    std::replace(text.begin(), text.end(), '.', separator);
    return text;
}

std::string shownDate(std::string_view utc)
{
    std::string date(utc);
    if (date.size() == 20 && date[10] == 'T' && date.back() == 'Z') {
        date[10] = ' ';
        date.pop_back();
    }
    return date;
}

std::vector<ResultRow> storedResultRows(const StoredResult& result, bool figures, Language language, char separator)
{
    std::vector<ResultRow> rows;
    const auto add = [&](const Text& label, const std::string& value) {
        if (!value.empty())
            rows.push_back({std::string(say(label, language)), value});
    };
    const auto ms = [&](double value) { return decimalText(value, 2, separator) + " ms"; };
    const auto koS = [&](double value) { return decimalText(value, 0, separator) + " Ko / s"; };
    if (!figures) {
        add(texts::HistoryDate, shownDate(result.takenUtc));
        add(texts::ResultProgram, result.program + " " + result.version);
        add(texts::HistoryKind, kindText(result.kind, language));
        add(texts::ResultDrive, result.drive);
        add(texts::ResultMountPoint, result.mountPoint);
        add(texts::ResultLabel, result.label);
        add({"UUID", "UUID"}, result.uuid);
        return rows;
    }
    if (result.access) {
        const StoredAccess& a = *result.access;
        add(texts::AccessAverage, ms(a.averageMs));
        add(texts::AccessLowest, ms(a.lowestMs));
        add(texts::AccessHighest, ms(a.highestMs));
        add(texts::ThirdStroke, ms(a.thirdStrokeMs));
        add(texts::FullStroke, ms(a.fullStrokeMs));
    }
    if (result.scan) {
        const StoredScan& scan = *result.scan;
        add(texts::ScanModeLabel,
            std::string(say(scan.mode == ScanMode::full ? texts::ScanFull : texts::ScanQuick, language)));
        add(texts::ScanStart, koS(scan.startKoS));
        add(texts::ScanEnd, koS(scan.endKoS));
        add(texts::ScanLowest, koS(scan.lowestKoS));
        add(texts::ScanHighest, koS(scan.highestKoS));
        add(texts::ScanPattern, say(texts::PatternAndFit, language,
                                    {patternText(scan.pattern, language), decimalText(scan.fit * 100, 0, separator)}));
        add(texts::SpinUp, scan.spinUpMs ? ms(*scan.spinUpMs) : std::string(say(texts::SpinUpNone, language)));
    }
    if (result.surface)
        add(texts::SurfaceVerdictLabel, surfaceVerdictName(result.surface->verdict, language));
    return rows;
}

std::string utcText(std::int64_t secondsSinceEpoch)
{
    const auto seconds = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm parts{};
    if (::gmtime_r(&seconds, &parts) == nullptr)
        return {};
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string packCurve(const std::vector<CurveSample>& samples)
{
    std::string out;
    out += static_cast<char>(curveFormat);
    putVarint(out, samples.size());
    std::uint64_t offset = 0, ns = 0, device = 0;
    for (const CurveSample& sample : samples) {
        // Offsets and times only grow within a file; a sample that went back is kept
        // as a move of zero rather than lost.
        putVarint(out, sample.offset >= offset ? sample.offset - offset : 0);
        putVarint(out, sample.ns >= ns ? sample.ns - ns : 0);
        offset = std::max(offset, sample.offset);
        ns = std::max(ns, sample.ns);
        if (sample.device) {
            // 0 says "no place"; a place is its move from the last, zigzagged, plus 1.
            putVarint(out, zigzag(static_cast<std::int64_t>(*sample.device - device)) + 1);
            device = *sample.device;
        } else {
            putVarint(out, 0);
        }
    }
    return out;
}

std::vector<CurveSample> unpackCurve(std::string_view packed)
{
    if (packed.empty() || static_cast<unsigned char>(packed[0]) != curveFormat)
        return {};
    std::size_t pos = 1;
    std::uint64_t count = 0;
    // Each sample takes at least three bytes.
    if (!getVarint(packed, pos, count) || count > maxPackedSamples || count > (packed.size() - pos) / 3)
        return {};
    std::vector<CurveSample> samples;
    samples.reserve(static_cast<std::size_t>(count));
    std::uint64_t offset = 0, ns = 0, device = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t offsetStep = 0, nsStep = 0, place = 0;
        if (!getVarint(packed, pos, offsetStep) || !getVarint(packed, pos, nsStep) || !getVarint(packed, pos, place))
            return {};
        offset += offsetStep;
        ns += nsStep;
        CurveSample sample{offset, std::nullopt, ns};
        if (place != 0) {
            device += static_cast<std::uint64_t>(unzigzag(place - 1));
            sample.device = device;
        }
        samples.push_back(sample);
    }
    if (pos != packed.size())
        return {};
    return samples;
}

namespace {

// A figure of the CSV: a point whatever the C library's locale; empty when unknown.
std::string csvNumber(std::optional<double> value, int decimals)
{
    return value ? decimalText(*value, decimals, '.') : std::string();
}

} // namespace

std::string storedResultsCsvHeader()
{
    // The columns are named as the results document names its keys.
    return "id,taken_utc,program,program_version,kind,mount_point,label,uuid,drive_name,test_number,bytes,ms,"
           "ns,ko_s,x,ko_s_exact,files,access_average_ms,access_lowest_ms,access_highest_ms,"
           "access_third_stroke_ms,access_full_stroke_ms,scan_mode,scan_start_ko_s,scan_end_ko_s,scan_lowest_ko_s,"
           "scan_highest_ko_s,scan_pattern,scan_fit,spin_up_ms,surface_verdict,surface_read_path,surface_block_bytes,"
           "surface_medium_bytes,surface_readable_bytes,surface_unreadable_bytes,surface_slow_bytes,"
           "surface_files_at_risk\r\n";
}

std::string storedResultCsvLine(const StoredResult& result)
{
    std::string files;
    for (const StoredFile& file : result.files)
        files += (files.empty() ? "" : "\n") + file.path;
    const std::optional<double> factor = storedNumber(result.factor);
    std::string out = std::to_string(result.id) + "," + csvField(result.takenUtc) + "," + csvField(result.program) +
                      "," + csvField(result.version) + "," + std::string(kindName(result.kind)) + "," +
                      csvField(result.mountPoint) + "," + csvField(result.label) + "," + csvField(result.uuid) + "," +
                      csvField(result.drive) + "," + std::to_string(result.testNumber) + "," +
                      std::to_string(result.bytes) + "," + std::to_string(result.ms) + "," + std::to_string(result.ns) +
                      "," + (result.access ? "" : std::to_string(result.speed)) + "," +
                      (factor ? std::string(result.factor) : std::string()) + "," + csvNumber(result.speedExact, 3) +
                      "," + csvField(files);
    // An access test's times, ms; empty for the other kinds.
    const std::optional<StoredAccess>& a = result.access;
    for (const double StoredAccess::*ms : {&StoredAccess::averageMs, &StoredAccess::lowestMs, &StoredAccess::highestMs,
                                           &StoredAccess::thirdStrokeMs, &StoredAccess::fullStrokeMs})
        out.append(",").append(a ? csvNumber((*a).*ms, 3) : std::string());
    // A drive scan's figures; empty for the other kinds.
    const std::optional<StoredScan>& scan = result.scan;
    out.append(",").append(scan ? std::string(scanModeName(scan->mode)) : std::string());
    for (const double StoredScan::*koS :
         {&StoredScan::startKoS, &StoredScan::endKoS, &StoredScan::lowestKoS, &StoredScan::highestKoS})
        out.append(",").append(scan ? csvNumber((*scan).*koS, 3) : std::string());
    out.append(",").append(scan ? std::string(patternName(scan->pattern)) : std::string());
    out.append(",").append(scan ? csvNumber(scan->fit, 3) : std::string());
    out.append(",").append(scan ? csvNumber(scan->spinUpMs, 3) : std::string());
    // A surface scan's verdict and what it found; empty for the other kinds.
    const std::optional<StoredSurface>& surface = result.surface;
    const auto total = [](const std::vector<MediumRange>& areas) {
        std::uint64_t bytes = 0;
        for (const MediumRange& area : areas)
            bytes += area.bytes;
        return std::to_string(bytes);
    };
    out.append(",").append(surface ? std::string(surfaceVerdictWord(surface->verdict)) : std::string());
    out.append(",").append(surface ? std::string(readPathWord(surface->path)) : std::string());
    out.append(",").append(surface ? std::to_string(surface->blockBytes) : std::string());
    out.append(",").append(surface ? std::to_string(surface->mediumBytes) : std::string());
    out.append(",").append(surface ? std::to_string(surface->readableBytes) : std::string());
    out.append(",").append(surface ? total(surface->unreadable) : std::string());
    out.append(",").append(surface ? total(surface->slow) : std::string());
    out.append(",").append(surface ? std::to_string(surface->files.size()) : std::string());
    out.append("\r\n");
    return out;
}

std::string storedResultsCsv(const std::vector<StoredResult>& results)
{
    std::string out = storedResultsCsvHeader();
    for (const StoredResult& result : results)
        out += storedResultCsvLine(result);
    return out;
}

std::string notKeptText(StoreProblem problem, Language language)
{
    if (problem == StoreProblem::None)
        return {};
    return say(texts::NotKept, language, {storeFailureText(problem, true, language)});
}

std::string storeFailureText(StoreProblem problem, bool writing, Language language)
{
    switch (problem) {
    case StoreProblem::None:
        return {};
    case StoreProblem::Full:
        return std::string(say(texts::StoreFull, language));
    case StoreProblem::ReadOnly:
        return std::string(say(writing ? texts::StoreReadOnly : texts::StoreNotRead, language));
    case StoreProblem::Refused:
        return std::string(say(texts::StoreRefused, language));
    case StoreProblem::Newer:
        return std::string(say(texts::StoreNewer, language));
    case StoreProblem::Damaged:
        return std::string(say(texts::StoreDamaged, language));
    case StoreProblem::Busy:
        return std::string(say(texts::StoreBusy, language));
    case StoreProblem::Other:
        break;
    }
    return std::string(say(writing ? texts::StoreNotWritten : texts::StoreNotRead, language));
}

std::string movedAsideText(const std::string& movedTo, bool damaged, Language language, std::optional<Salvage> salvage,
                           bool begun)
{
    std::string text = say(damaged ? texts::StoreMovedDamaged : texts::StoreMovedForeign, language, {movedTo});
    if (salvage) {
        text += ' ';
        text += say(texts::StoreSalvaged, language, {std::to_string(salvage->saved), std::to_string(salvage->lost)});
    }
    if (begun) {
        text += ' ';
        text += say(texts::StoreNewBegun, language);
    }
    return text;
}

std::string newerStoreText(Language language)
{
    return std::string(say(texts::StoreNewerRead, language));
}

std::vector<std::string> storeNoticeTexts(const StoreNotice& notice, Language language)
{
    std::vector<std::string> lines;
    if (!notice.movedAside.empty())
        lines.push_back(movedAsideText(notice.movedAside, notice.damaged, language, notice.salvage, notice.begun));
    if (notice.newer)
        lines.push_back(newerStoreText(language));
    return lines;
}

} // namespace kalderyn::core
