#include "drivescan.h"

#include "catalogue.h"
#include "curve.h"
#include "errors.h"
#include "stored.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <random>
#include <utility>

namespace kalderyn::core {

double cdFactor(double bytesPerMs)
{
    return bytesPerMs / 150.0;
}

std::optional<double> mediumFactor(double bytesPerMs, MediumKind medium)
{
    switch (medium) {
    case MediumKind::dvd:
        return bytesPerMs * 1000.0 / DvdRate;
    case MediumKind::bd:
        return bytesPerMs * 1000.0 / BdRate;
    case MediumKind::cd:
    case MediumKind::unknown:
        break;
    }
    return std::nullopt;
}

namespace {

std::uint64_t alignDown(std::uint64_t value, std::uint64_t unit)
{
    return unit == 0 ? value : value / unit * unit;
}

// The readable places laid end to end: a place there and its place on the medium.
class Coverage {
public:
    explicit Coverage(std::vector<MediumRange> ranges) : m_ranges(std::move(ranges))
    {
        for (const MediumRange& range : m_ranges) {
            m_starts.push_back(m_total);
            m_total += range.bytes;
        }
    }
    std::uint64_t total() const { return m_total; }
    // The range that holds coverage offset at, and the medium offset there.
    std::pair<const MediumRange*, std::uint64_t> locate(std::uint64_t at) const
    {
        const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), at);
        const auto index = static_cast<std::size_t>(next - m_starts.begin()) - 1;
        return {&m_ranges[index], m_ranges[index].offset + (at - m_starts[index])};
    }
    // The medium offset of one block at coverage offset at: moved back inside its range
    // when the block would run over the range's end.
    std::uint64_t blockAt(std::uint64_t at, std::uint64_t block) const
    {
        const auto [range, offset] = locate(std::min(at, m_total - 1));
        const std::uint64_t aligned = alignDown(offset, block);
        return std::max(range->offset, std::min(aligned, range->end() - block));
    }

private:
    std::vector<MediumRange> m_ranges;
    std::vector<std::uint64_t> m_starts;
    std::uint64_t m_total = 0;
};

std::vector<MediumRange> wholeBlocks(std::vector<MediumRange> ranges, std::uint64_t block)
{
    std::vector<MediumRange> kept;
    for (MediumRange range : ranges) {
        const std::uint64_t start = (range.offset + block - 1) / block * block;
        const std::uint64_t end = alignDown(range.end(), block);
        if (end > start)
            kept.push_back({start, end - start});
    }
    return kept;
}

class Timer {
public:
    explicit Timer(TickClock& clock) : m_clock(clock), m_start(clock.nowNs()) {}
    std::uint64_t elapsed() const
    {
        const std::uint64_t now = m_clock.nowNs();
        return now > m_start ? now - m_start : 0;
    }

private:
    TickClock& m_clock;
    std::uint64_t m_start;
};

} // namespace

std::string mediumName(MediumKind medium)
{
    switch (medium) {
    case MediumKind::cd:
        return "CD";
    case MediumKind::dvd:
        return "DVD";
    case MediumKind::bd:
        return "BD";
    case MediumKind::unknown:
        break;
    }
    return {};
}

namespace {

constexpr std::pair<MemoryBacking, std::string_view> memoryWords[] = {
    {MemoryBacking::loopCached, "loop_cached"},    {MemoryBacking::loopOnTmpfs, "loop_on_tmpfs"},
    {MemoryBacking::loopOnRamfs, "loop_on_ramfs"}, {MemoryBacking::loopSparse, "loop_sparse"},
    {MemoryBacking::ramDisk, "ram_disk"},          {MemoryBacking::zram, "zram"},
};

} // namespace

std::string_view memoryBackingWord(MemoryBacking backing)
{
    for (const auto& [known, word] : memoryWords)
        if (known == backing)
            return word;
    return "loop_cached";
}

std::optional<MemoryBacking> memoryBackingFromWord(std::string_view word)
{
    for (const auto& [backing, known] : memoryWords)
        if (known == word)
            return backing;
    return std::nullopt;
}

std::string memoryMediumSentence(const MemoryMedium& memory, Language language)
{
    std::string what;
    switch (memory.backing) {
    case MemoryBacking::loopCached:
        what = say(texts::MemoryLoopCached, language, {memory.file});
        break;
    case MemoryBacking::loopOnTmpfs:
        what = say(texts::MemoryLoopInMemory, language, {memory.file, "tmpfs"});
        break;
    case MemoryBacking::loopOnRamfs:
        what = say(texts::MemoryLoopInMemory, language, {memory.file, "ramfs"});
        break;
    case MemoryBacking::loopSparse:
        what = say(texts::MemoryLoopSparse, language, {memory.file});
        break;
    case MemoryBacking::ramDisk:
        what = say(texts::MemoryRamDisk, language);
        break;
    case MemoryBacking::zram:
        what = say(texts::MemoryZram, language);
        break;
    }
    return say(texts::MemoryMediumSentence, language, {what});
}

namespace {

// The least reading time of a band for the lowest and highest speeds.
constexpr std::uint64_t BandLeastNs = 100'000'000;

} // namespace

ScanFigures scanFigures(const std::vector<ScanPoint>& points)
{
    ScanFigures figures;
    if (points.empty())
        return figures;
    // The start and the end: the first and the last twentieth of the points (one at least),
    // their bytes over their time, so that one late answer does not stand for either.
    const std::size_t band = std::max<std::size_t>(points.size() / 20, 1);
    auto bandSpeed = [&](std::size_t from) {
        std::uint64_t bytes = 0, ns = 0;
        for (std::size_t i = from; i < from + band; ++i) {
            bytes += points[i].bytes;
            ns += points[i].ns;
        }
        return ns == 0 ? 0.0 : static_cast<double>(bytes) * 1e6 / static_cast<double>(ns);
    };
    figures.start = bandSpeed(0);
    figures.end = bandSpeed(points.size() - band);
    std::uint64_t bytes = 0, ns = 0;
    for (const ScanPoint& point : points) {
        bytes += point.bytes;
        ns += point.ns;
    }
    figures.average = ns == 0 ? 0.0 : static_cast<double>(bytes) * 1e6 / static_cast<double>(ns);
    // The lowest and the highest: bands of neighbouring points, a twentieth of them and
    // long enough to time (a few fast zones are too short for the clock, and one burst
    // would stand for the drive); a last band too short is joined to the one before.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> bands; // bytes, ns
    std::uint64_t bandBytes = 0, bandNs = 0;
    std::size_t inBand = 0;
    for (const ScanPoint& point : points) {
        bandBytes += point.bytes;
        bandNs += point.ns;
        if (++inBand >= band && bandNs >= BandLeastNs) {
            bands.emplace_back(bandBytes, bandNs);
            bandBytes = bandNs = 0;
            inBand = 0;
        }
    }
    if (inBand > 0) {
        if (bands.empty())
            bands.emplace_back(bandBytes, bandNs);
        else {
            bands.back().first += bandBytes;
            bands.back().second += bandNs;
        }
    }
    figures.lowest = std::numeric_limits<double>::max();
    for (const auto& [b, t] : bands) {
        const double speed = t == 0 ? 0.0 : static_cast<double>(b) * 1e6 / static_cast<double>(t);
        figures.lowest = std::min(figures.lowest, speed);
        figures.highest = std::max(figures.highest, speed);
    }
    return figures;
}

FileCurve scanCurve(const ScanResult& result, const std::string& name)
{
    FileCurve curve;
    curve.path = name;
    std::uint64_t offset = 0, ns = 0;
    for (const ScanPoint& point : result.points) {
        curve.samples.push_back({offset, point.position, ns});
        offset += point.bytes;
        ns += point.ns;
        curve.samples.push_back({offset, point.position + point.bytes, ns});
    }
    return curve;
}

std::string scanCsv(const ScanResult& result)
{
    // Written with '.' whatever the locale: to_chars never looks at it.
    auto fixed = [](double value, int decimals) {
        char digits[64];
        const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals).ptr;
        return std::string(digits, end);
    };
    std::string text = "position_bytes,position_mo,position_percent,speed_ko_s,speed_x\n";
    for (const ScanPoint& point : result.points) {
        const double at = static_cast<double>(point.position);
        const double share = result.mediumBytes == 0 ? 0.0 : at * 100.0 / static_cast<double>(result.mediumBytes);
        text += std::to_string(point.position) + "," + fixed(at / BytesPerMo, 3) + "," + fixed(share, 2) + "," +
                fixed(point.speed(), 0) + "," + fixed(cdFactor(point.speed()), 2) + "\n";
    }
    return text;
}

AccessFigures accessFigures(const std::vector<AccessSample>& samples)
{
    AccessFigures figures;
    if (samples.empty())
        return figures;
    figures.lowest = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t total = 0;
    for (const AccessSample& sample : samples) {
        figures.lowest = std::min(figures.lowest, sample.ns);
        figures.highest = std::max(figures.highest, sample.ns);
        total += sample.ns;
    }
    figures.reads = samples.size();
    figures.average = total / samples.size();
    return figures;
}

ScanResult runScan(BlockReader& reader, TickClock& clock, const ScanOptions& options, std::stop_token stop,
                   DriveTestListener* listener)
{
    ScanResult result;
    result.path = reader.path();
    result.mode = options.mode;
    result.mediumBytes = reader.mediumBytes();
    const std::uint64_t block = std::max<std::uint32_t>(reader.blockBytes(), 1);
    result.blockBytes = static_cast<std::uint32_t>(block);
    const std::vector<MediumRange> ranges = wholeBlocks(reader.readable(), block);
    // Places that follow each other on the medium make one run, read without a jump.
    std::vector<MediumRange> runs;
    for (const MediumRange& range : ranges) {
        if (!runs.empty() && runs.back().end() == range.offset)
            runs.back().bytes += range.bytes;
        else
            runs.push_back(range);
    }
    const Coverage coverage(runs);
    result.coveredBytes = coverage.total();
    if (coverage.total() == 0)
        return result;

    const std::uint64_t chunk = std::max(block, alignDown(options.chunkBytes, block));
    // Zones of at most zoneBytes, small enough for quickZones of them, and two reads at least.
    const std::uint64_t zone =
        std::clamp(alignDown(coverage.total() / std::max<std::size_t>(options.quickZones, 1), chunk),
                   std::min(2 * chunk, alignDown(coverage.total(), block)),
                   std::max(alignDown(options.zoneBytes, block), 2 * chunk));
    std::vector<MediumRange> zones;
    if (options.mode == ScanMode::quick && coverage.total() / zone > options.quickZones) {
        // Spread evenly from the first block to the last.
        const std::uint64_t count = options.quickZones;
        for (std::uint64_t k = 0; k < count; ++k) {
            const std::uint64_t start =
                alignDown((coverage.total() - zone) * k / std::max<std::uint64_t>(count - 1, 1), block);
            const auto [run, offset] = coverage.locate(start);
            zones.push_back({offset, std::min(offset + zone, run->end()) - offset});
        }
    } else {
        // Back to back over every run; a run's last zone takes the bytes left over, since a
        // short tail would be timed from what the drive had already read on into its buffer.
        for (const MediumRange& run : runs) {
            const std::uint64_t count = std::max<std::uint64_t>(run.bytes / zone, 1);
            for (std::uint64_t k = 0; k < count; ++k)
                zones.push_back({run.offset + k * zone, k + 1 == count ? run.bytes - k * zone : zone});
        }
    }
    // Every read, remembering where it starts: a failure is told with its place.
    std::uint64_t reading = 0;
    auto read = [&](std::uint64_t offset, std::uint64_t bytes) {
        reading = offset;
        reader.read(offset, bytes);
    };
    // Reads [from, to) in chunks, none across the end of a readable place; false when a
    // stop request came first. A stop is looked at before each chunk, not each zone: a
    // zone at the slow end of a disc takes a second, a chunk a fraction of it.
    auto readSpan = [&](std::uint64_t from, std::uint64_t to) {
        while (from < to) {
            if (stop.stop_requested())
                return false;
            const auto next = std::upper_bound(ranges.begin(), ranges.end(), from,
                                               [](std::uint64_t at, const MediumRange& r) { return at < r.offset; });
            const std::uint64_t rangeEnd = std::prev(next)->end();
            const std::uint64_t bytes = std::min({chunk, to - from, rangeEnd - from});
            read(from, bytes);
            from += bytes;
        }
        return true;
    };

    // The spin-up: the first read against the one right after it. A drive already turning
    // still has to seek to the first block, which an optical drive does in at most about
    // 0.3 s (a full stroke), a hard disk in a few ms; a drive at rest, or asleep, takes a
    // second or more to spin up. So the first read counts as a spin-up only when it waits
    // at least spinUpThresholdNs (0.5 s) longer than the second one; anything less is
    // that seek, and the drive is said to have been turning already.
    std::uint64_t lastEnd = std::numeric_limits<std::uint64_t>::max();
    std::optional<std::uint64_t> lastTimedNs; // when the last timed zone's reading ended
    // A file gone since the walk (file path): what it held is passed over, noted, and the
    // next zone is brought into untimed, as after a jump.
    auto passOver = [&](const FileGone& gone) {
        ++result.passedOver;
        if (result.goneFile.empty())
            result.goneFile = gone.path();
        lastEnd = std::numeric_limits<std::uint64_t>::max();
        lastTimedNs.reset();
    };
    try {
        try {
            const std::uint64_t first = ranges.front().offset;
            const Timer firstRead(clock);
            read(first, block);
            const std::uint64_t firstNs = firstRead.elapsed();
            lastEnd = first + block;
            if (ranges.front().bytes >= 2 * block) {
                const Timer secondRead(clock);
                read(first + block, block);
                const std::uint64_t secondNs = secondRead.elapsed();
                lastEnd = first + 2 * block;
                if (firstNs > secondNs && firstNs - secondNs >= options.spinUpThresholdNs)
                    result.spinUpNs = firstNs - secondNs;
            }
        } catch (const FileGone&) {
            lastEnd = std::numeric_limits<std::uint64_t>::max(); // no spin-up known; its zone is met below
        }
        if (listener)
            listener->spinUp(result.spinUpNs);

        for (std::size_t k = 0; k < zones.size(); ++k) {
            if (stop.stop_requested()) {
                result.cut = true;
                break;
            }
            const std::uint64_t end = zones[k].end();
            std::uint64_t at = zones[k].offset;
            // A zone that follows the one timed before is timed from that one's end: the drive
            // went on reading while the program took the answer, so that time belongs to it.
            const bool follows = at == lastEnd && lastTimedNs.has_value();
            const std::uint64_t followsNs = lastTimedNs.value_or(0);
            std::uint64_t timedFrom = at;
            std::uint64_t fromNs = 0;
            std::uint64_t now = 0;
            try {
                if (at != lastEnd) {
                    // Bring the head into the zone untimed with one short read: the jump is not
                    // the drive's rate. The rest of the zone is timed.
                    const std::uint64_t shortRead =
                        std::max(block, alignDown(std::min<std::uint64_t>(chunk, 64 * 1024), block));
                    const std::uint64_t leadIn = end - at > 2 * shortRead ? shortRead : block;
                    if (!readSpan(at, at + leadIn)) {
                        result.cut = true;
                        break;
                    }
                    at += leadIn;
                }
                lastEnd = end;
                lastTimedNs.reset();
                if (at >= end)
                    continue;
                timedFrom = at;
                fromNs = follows ? followsNs : clock.nowNs();
                if (!readSpan(at, end)) {
                    result.cut = true; // the zone left half read makes no point
                    break;
                }
                now = clock.nowNs();
            } catch (const FileGone& gone) {
                passOver(gone);
                continue;
            }
            lastTimedNs = now;
            const ScanPoint point{timedFrom, end - timedFrom, now > fromNs ? now - fromNs : 0};
            result.points.push_back(point);
            if (listener) {
                listener->scanPoint(point);
                listener->progress(static_cast<int>((k + 1) * 100 / zones.size()));
            }
        }
    } catch (const IoError& error) {
        // The zone being read is left out: the points are the zones read whole.
        result.readError = ReadFailure{error.text(), error.path(), reading};
        result.cut = true;
    }
    result.figures = scanFigures(result.points);
    const PatternFit fit = recognisePattern(result.points, result.mediumBytes);
    result.pattern = fit.pattern;
    result.fit = fit.fit;
    return result;
}

AccessResult runAccess(BlockReader& reader, TickClock& clock, const AccessOptions& options, std::stop_token stop,
                       DriveTestListener* listener)
{
    AccessResult result;
    result.path = reader.path();
    result.mediumBytes = reader.mediumBytes();
    const std::uint64_t block = std::max<std::uint32_t>(reader.blockBytes(), 1);
    result.blockBytes = static_cast<std::uint32_t>(block);
    const Coverage coverage(wholeBlocks(reader.readable(), block));
    const std::uint64_t total = coverage.total();
    if (total < 4 * block)
        return result;

    const std::size_t planned = options.randomReads + 2 * options.strokeReads;
    std::size_t done = 0;
    std::uint64_t previous = 0; // medium offset of the last read
    std::uint64_t reading = 0;  // medium offset of the read under way: a failure is told with it
    // Reads one block at coverage offset at, timed from the read before; false once stopped.
    auto timedRead = [&](std::uint64_t at, std::vector<AccessSample>& into) {
        if (stop.stop_requested()) {
            result.cut = true;
            return false;
        }
        const std::uint64_t place = coverage.blockAt(at, block);
        reading = place;
        const Timer timer(clock);
        try {
            reader.read(place, block);
        } catch (const FileGone& gone) {
            // Its file is gone since the walk: passed over, and the next read is timed from
            // a read that did happen.
            ++result.passedOver;
            if (result.goneFile.empty())
                result.goneFile = gone.path();
            return true;
        }
        const AccessSample sample{previous, place, timer.elapsed()};
        into.push_back(sample);
        previous = place;
        ++done;
        if (listener) {
            listener->accessRead(sample);
            listener->progress(static_cast<int>(done * 100 / planned));
        }
        return true;
    };
    auto untimedRead = [&](std::uint64_t at) {
        reading = coverage.blockAt(at, block);
        try {
            reader.read(reading, block);
        } catch (const FileGone& gone) {
            ++result.passedOver;
            if (result.goneFile.empty())
                result.goneFile = gone.path();
            return;
        }
        previous = reading;
    };

    std::mt19937_64 random(options.seed);
    std::uniform_int_distribution<std::uint64_t> anywhere(0, total - block);
    const std::uint64_t jump = std::min(options.minimumJumpBytes, total / 10);

    try {
        // Random places, each far from the one before.
        std::uint64_t here = anywhere(random);
        untimedRead(here);
        bool going = true;
        for (std::size_t i = 0; going && i < options.randomReads; ++i) {
            std::uint64_t there = anywhere(random);
            for (int tries = 0; tries < 64 && (there > here ? there - here : here - there) < jump; ++tries)
                there = anywhere(random);
            going = timedRead(there, result.random);
            here = there;
        }

        // Back and forth between two places a stroke apart, both moving back a little every
        // second read: a place is never one read before, nor in what the drive read on after one.
        const std::uint64_t step = std::max<std::uint64_t>(alignDown(64 * 1024, block), block);
        const std::uint64_t room =
            std::min<std::uint64_t>(alignDown(total / 8, block), step * (options.strokeReads / 2 + 1));
        auto strokes = [&](std::uint64_t low, std::uint64_t stroke, std::vector<AccessSample>& into) {
            std::uint64_t drift = room;
            untimedRead(low + drift + stroke);
            for (std::size_t i = 0; going && i < options.strokeReads; ++i) {
                const bool outwards = i % 2 == 0;
                if (outwards)
                    drift = drift >= step ? drift - step : 0;
                going = timedRead(low + drift + (outwards ? 0 : stroke), into);
            }
        };
        const std::uint64_t third = alignDown(total / 3, block);
        std::uniform_int_distribution<std::uint64_t> thirdStart(0, total - third - room - block);
        if (going)
            strokes(thirdStart(random), third, result.thirdStroke);
        if (going)
            strokes(0, total - room - block, result.fullStroke);
    } catch (const IoError& error) {
        result.readError = ReadFailure{error.text(), error.path(), reading};
        result.cut = true;
    }

    result.randomFigures = accessFigures(result.random);
    result.thirdStrokeFigures = accessFigures(result.thirdStroke);
    result.fullStrokeFigures = accessFigures(result.fullStroke);
    return result;
}

const ReadFailure* readErrorOf(const DriveTestReport& report)
{
    if (report.scan && report.scan->readError)
        return &*report.scan->readError;
    if (report.access && report.access->readError)
        return &*report.access->readError;
    return nullptr;
}

void runDriveTests(BlockReader& reader, TickClock& clock, const DriveTestRequest& request, DriveTestListener& listener,
                   std::stop_token stop, DriveTestReport& report, const ScanOptions& scanOptions,
                   const AccessOptions& accessOptions)
{
    if (report.startedUtc.empty())
        report.startedUtc = utcText(static_cast<std::int64_t>(std::time(nullptr)));
    const std::uint64_t began = clock.nowNs();
    if (request.scan) {
        ScanOptions options = scanOptions;
        options.mode = request.mode;
        report.scan = runScan(reader, clock, options, stop, &listener);
    }
    if (request.access) {
        if (stop.stop_requested() || readErrorOf(report)) {
            // Not begun: after a stop, or a read error that ends the tests as a stop does.
            report.access = AccessResult{};
            report.access->path = reader.path();
            report.access->mediumBytes = reader.mediumBytes();
            report.access->blockBytes = reader.blockBytes();
            report.access->cut = true;
        } else {
            listener.accessStarted();
            report.access = runAccess(reader, clock, accessOptions, stop, &listener);
        }
    }
    report.tookNs = clock.nowNs() - began;
    // Nothing measured before the error: no result, the error as it is.
    const ReadFailure* failure = readErrorOf(report);
    const bool measured =
        (report.scan && !report.scan->points.empty()) ||
        (report.access && report.access->randomFigures.reads + report.access->thirdStrokeFigures.reads +
                                  report.access->fullStrokeFigures.reads >
                              0);
    if (failure && !measured)
        throw IoError(failure->text, failure->path);
}

namespace {

struct Sample {
    double share; // position over the medium
    double logSpeed;
};

double rms(const std::vector<double>& differences)
{
    double sum = 0;
    for (double d : differences)
        sum += d * d;
    return differences.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(differences.size()));
}

// The least sum of squares of values cut into steps contiguous runs of at least two,
// each against its mean.
double stepError(const std::vector<double>& values, std::size_t steps)
{
    const std::size_t n = values.size();
    std::vector<double> sum(n + 1, 0), squares(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        sum[i + 1] = sum[i] + values[i];
        squares[i + 1] = squares[i] + values[i] * values[i];
    }
    auto cost = [&](std::size_t from, std::size_t to) {
        const double count = static_cast<double>(to - from);
        const double s = sum[to] - sum[from];
        return squares[to] - squares[from] - s * s / count;
    };
    const double none = std::numeric_limits<double>::infinity();
    std::vector<double> best(n + 1, none), next(n + 1, none);
    for (std::size_t end = 2; end <= n; ++end)
        best[end] = cost(0, end);
    for (std::size_t k = 2; k <= steps; ++k) {
        std::fill(next.begin(), next.end(), none);
        for (std::size_t end = 2 * k; end <= n; ++end)
            for (std::size_t cut = 2 * (k - 1); cut + 2 <= end; ++cut)
                if (best[cut] < none)
                    next[end] = std::min(next[end], best[cut] + cost(cut, end));
        best.swap(next);
    }
    return best[n];
}

} // namespace

PatternFit recognisePattern(const std::vector<ScanPoint>& points, std::uint64_t mediumBytes)
{
    PatternFit result;
    // At most 200 samples, each the bytes of neighbouring points over their time.
    std::vector<Sample> samples;
    const std::size_t bins = std::min<std::size_t>(points.size(), 200);
    for (std::size_t b = 0; b < bins && mediumBytes > 0; ++b) {
        const std::size_t from = points.size() * b / bins, to = points.size() * (b + 1) / bins;
        double bytes = 0, ns = 0, middle = 0;
        for (std::size_t i = from; i < to; ++i) {
            bytes += static_cast<double>(points[i].bytes);
            ns += static_cast<double>(points[i].ns);
            middle += static_cast<double>(points[i].position) + static_cast<double>(points[i].bytes) / 2.0;
        }
        if (bytes > 0 && ns > 0)
            samples.push_back(
                {middle / static_cast<double>(to - from) / static_cast<double>(mediumBytes), std::log(bytes / ns)});
    }
    const std::size_t n = samples.size();
    if (n < 6)
        return result;

    // Flat: every speed against their mean, relative differences as differences of logarithms.
    std::vector<double> logs;
    double meanLog = 0;
    for (const Sample& s : samples) {
        logs.push_back(s.logSpeed);
        meanLog += s.logSpeed;
    }
    meanLog /= static_cast<double>(n);
    std::vector<double> differences;
    for (double v : logs)
        differences.push_back(v - meanLog);
    result.clvError = rms(differences);

    // Growing as the radius: the squared speed is linear in the position.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Sample& s : samples) {
        const double y = std::exp(2 * s.logSpeed);
        sx += s.share;
        sy += y;
        sxx += s.share * s.share;
        sxy += s.share * y;
    }
    const double count = static_cast<double>(n);
    const double denominator = count * sxx - sx * sx;
    const double slope = denominator > 0 ? (count * sxy - sx * sy) / denominator : 0.0;
    const double intercept = (sy - slope * sx) / count;
    differences.clear();
    for (const Sample& s : samples) {
        const double predicted = intercept + slope * s.share;
        differences.push_back(predicted > 0 ? s.logSpeed - 0.5 * std::log(predicted) : 1.0);
    }
    result.cavError = rms(differences);

    // Steps: the fewest (two to eight) that come near the best fit with eight.
    const std::size_t most = std::min<std::size_t>(8, n / 2);
    std::vector<double> errors(most + 1, 0);
    for (std::size_t k = 2; k <= most; ++k)
        errors[k] = std::sqrt(std::max(0.0, stepError(logs, k)) / count);
    result.steps = most;
    for (std::size_t k = 2; k <= most; ++k)
        if (errors[k] <= errors[most] * 1.5 + 0.005) {
            result.steps = k;
            break;
        }
    result.zonedError = errors[result.steps];

    // The simplest first: a model with more freedom must fit clearly better, by a share of
    // the difference and by half a percent at least (below that, all fit).
    constexpr double clearly = 0.005;
    result.pattern = RatePattern::clv;
    double error = result.clvError;
    if (slope > 0 && result.cavError < error * 0.7 && error - result.cavError > clearly) {
        result.pattern = RatePattern::cav;
        error = result.cavError;
    }
    if (result.zonedError < error * 0.5 && error - result.zonedError > clearly) {
        result.pattern = RatePattern::zoned;
        error = result.zonedError;
    }
    result.fit = std::max(0.0, 1.0 - error);
    if (error > 0.15)
        result.pattern = RatePattern::unknown; // nothing fits
    return result;
}

} // namespace kalderyn::core
