/*
 * Turns the timed samples of file reads into speeds, summaries, plot data, axis marks, texts and
 * CSV rows. curveSegments is the shared step: speedProfile, summarize and curvePlotData work on
 * its segments, while curveCsv reads the samples directly. curveOnDevice decides for a whole run
 * whether positions are device places or bytes read. The ranges found by curvePlotData go to
 * curveAxes, which gets its marks from axisTicks; curveSpeedScale, clippedSegments and clippedText
 * deal with speeds far above the rest.
 */
#include "curve.h"

#include "catalogue.h"
#include "commun.h"
#include "visibletext.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

namespace kalderyn::core {

// to_chars writes '.' whatever the locale, so one replace puts in the separator asked for. A
// number too long for the 64 characters, such as 1e300, gives "?" rather than a cut figure.
std::string decimalText(double number, int decimals, char separator)
{
    std::array<char, 64> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), number, std::chars_format::fixed, decimals);
    std::string text = error == std::errc() ? std::string(buffer.data(), end) : std::string("?");
    std::replace(text.begin(), text.end(), '.', separator);
    return text;
}

// The first gap stands for all of them, so the marks must be increasing and evenly spaced. A step
// of 0.5 has a -log10 of 0.30 and a step of 0.05 has 1.30, which round up to 1 and 2 digits.
int axisDecimals(const std::vector<double>& ticks)
{
    if (ticks.size() < 2)
        return 0;
    const double step = ticks[1] - ticks[0];
    return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
}

bool curveOnDevice(const std::vector<FileCurve>& curves)
{
    bool any = false;
    for (const FileCurve& curve : curves)
        for (const CurveSample& sample : curve.samples) {
            if (!sample.device)
                return false;
            any = true;
        }
    return any;
}

// Pairs neighbouring samples inside each file, so a file with fewer than two gives nothing and no
// segment joins two files.
std::vector<CurveSegment> curveSegments(const std::vector<FileCurve>& curves)
{
    const bool onDevice = curveOnDevice(curves);
    std::vector<CurveSegment> segments;
    for (std::size_t file = 0; file < curves.size(); ++file) {
        const FileCurve& curve = curves[file];
        for (std::size_t i = 1; i < curve.samples.size(); ++i) {
            const CurveSample& before = curve.samples[i - 1];
            const CurveSample& after = curve.samples[i];
            // Keeps the unsigned subtraction of offsets from wrapping and bytes above 0, which
            // speedProfile needs when it divides by bytes.
            if (after.offset <= before.offset)
                continue;
            CurveSegment segment;
            segment.file = file;
            segment.runFrom = curve.runOffset + before.offset;
            segment.bytes = after.offset - before.offset;
            segment.ns = after.ns - before.ns;
            // curveOnDevice has found a place on every sample, so both dereferences hold a value.
            // Places may go down between two samples, leaving from above to; summarize and
            // curvePlotData therefore order the two with min and max.
            if (onDevice) {
                segment.from = static_cast<double>(*before.device);
                segment.to = static_cast<double>(*after.device);
            } else {
                segment.from = static_cast<double>(segment.runFrom);
                segment.to = static_cast<double>(segment.runFrom + segment.bytes);
            }
            segments.push_back(segment);
        }
    }
    return segments;
}

std::vector<double> speedProfile(const std::vector<FileCurve>& curves, std::size_t columns)
{
    const std::vector<CurveSegment> segments = curveSegments(curves);
    std::uint64_t total = 0;
    for (const CurveSegment& segment : segments)
        total += segment.bytes;
    if (total == 0 || columns == 0)
        return {};
    std::vector<double> bytes(columns, 0.0), ns(columns, 0.0);
    // Segments are in reading order but a run's bytes are counted from 0 without gaps:
    // place them one after the other.
    double at = 0;
    // Segments of 600 and 400 bytes in 4 columns make width 250: the first fills columns 0 and 1
    // and puts 100 bytes in column 2, the second adds 150 there and 250 to column 3.
    const double width = static_cast<double>(total) / static_cast<double>(columns);
    for (const CurveSegment& segment : segments) {
        const double from = at;
        const double to = at + static_cast<double>(segment.bytes);
        const double nsPerByte = static_cast<double>(segment.ns) / static_cast<double>(segment.bytes);
        auto column = static_cast<std::size_t>(from / width);
        for (; column < columns; ++column) {
            const double columnFrom = static_cast<double>(column) * width;
            // The last column ends at total itself, since a rounded columnFrom + width could fall
            // short and drop the run's last bytes.
            const double columnTo = column + 1 == columns ? static_cast<double>(total) : columnFrom + width;
            const double overlap = std::min(to, columnTo) - std::max(from, columnFrom);
            if (overlap > 0) {
                bytes[column] += overlap;
                ns[column] += overlap * nsPerByte;
            }
            if (columnTo >= to)
                break;
        }
        at = to;
    }
    std::vector<double> speeds(columns, 0.0);
    for (std::size_t c = 0; c < columns; ++c)
        speeds[c] = ns[c] > 0 ? bytes[c] * 1e6 / ns[c] : 0.0;
    return speeds;
}

std::optional<CurveSummary> summarize(const std::vector<FileCurve>& curves)
{
    const std::vector<CurveSegment> segments = curveSegments(curves);
    CurveSummary summary;
    summary.onDevice = curveOnDevice(curves);
    std::uint64_t bytes = 0, ns = 0;
    bool any = false;
    for (const CurveSegment& segment : segments) {
        // Bytes are added before untimed segments are skipped, so those count in the mean but
        // cannot set the lowest or highest speed.
        bytes += segment.bytes;
        ns += segment.ns;
        if (segment.ns == 0)
            continue;
        const double speed = segment.speed();
        if (!any || speed < summary.lowest) {
            summary.lowest = speed;
            summary.slowestFrom = std::min(segment.from, segment.to);
            summary.slowestTo = std::max(segment.from, segment.to);
        }
        if (!any || speed > summary.highest)
            summary.highest = speed;
        any = true;
    }
    if (!any)
        return std::nullopt;
    // ns is above 0 here, as any is set only by a segment that took time.
    summary.mean = static_cast<double>(bytes) * 1e6 / static_cast<double>(ns);
    return summary;
}

CurvePlotData curvePlotData(const std::vector<std::vector<FileCurve>>& tests)
{
    CurvePlotData data;
    // With no tests there are no places. A test without files does not stand in the way of the
    // others, but one whose files hold no samples does.
    data.onDevice = !tests.empty();
    for (const auto& test : tests)
        data.onDevice = data.onDevice && (test.empty() || curveOnDevice(test));
    if (data.onDevice) {
        // Files far apart on a large device would be slivers at the ends of one axis:
        // beyond PlotSpreadFactor times the bytes of a test, they are drawn one after
        // the other as they were read.
        double low = 0, high = 0, largest = 0;
        bool first = true;
        for (const auto& test : tests) {
            double bytes = 0;
            for (const CurveSegment& s : curveSegments(test)) {
                low = first ? std::min(s.from, s.to) : std::min({low, s.from, s.to});
                high = first ? std::max(s.from, s.to) : std::max({high, s.from, s.to});
                first = false;
                bytes += static_cast<double>(s.bytes);
            }
            largest = std::max(largest, bytes);
        }
        // largest is the biggest single test, not the sum. One test reading two files of 100 Mo
        // that lie 10 000 Mo apart has a limit of 16 times 200, or 3200 Mo, so it is drawn by
        // bytes read.
        if (high - low > PlotSpreadFactor * largest) {
            data.onDevice = false;
            data.spreadOut = true;
        }
    }
    for (const auto& test : tests) {
        std::vector<CurveSegment> segments = curveSegments(test);
        if (!data.onDevice && curveOnDevice(test)) {
            // Placed by the test's bytes, like the tests without places.
            for (CurveSegment& s : segments) {
                s.from = static_cast<double>(s.runFrom);
                s.to = static_cast<double>(s.runFrom + s.bytes);
            }
        }
        for (const CurveSegment& s : segments) {
            const double from = std::min(s.from, s.to), to = std::max(s.from, s.to);
            // The first segment sets both ends; the 0 defaults would stretch a device axis down to
            // the start of the device.
            data.lowPosition = data.any ? std::min(data.lowPosition, from) : from;
            data.highPosition = data.any ? std::max(data.highPosition, to) : to;
            data.highSpeed = std::max(data.highSpeed, s.speed());
            data.any = true;
        }
        data.tests.push_back(std::move(segments));
    }
    // Bytes read are counted from 0, so their axis begins there even when the first segment starts
    // later.
    if (!data.onDevice)
        data.lowPosition = 0;
    return data;
}

CurveAxes curveAxes(const CurvePlotData& data)
{
    return curveAxes(data.lowPosition, data.highPosition, data.highSpeed);
}

CurveAxes curveAxes(double lowPosition, double highPosition, double highSpeed)
{
    CurveAxes axes;
    // Rounding outwards keeps the segments inside the axis: 1 200 000 to 3 400 000 bytes give 1 to
    // 4 Mo. When both ends meet, the axis is widened to 1 Mo, so its span is never 0.
    axes.lowMo = std::floor(lowPosition / BytesPerMo);
    axes.highMo = std::ceil(highPosition / BytesPerMo);
    if (axes.highMo <= axes.lowMo)
        axes.highMo = axes.lowMo + 1;
    // For a highSpeed of 10 000, top is 10 800 and the marks run from 0 to 10 000 by 2000. The
    // last mark can lie below top, so topSpeed takes the larger of the two.
    const double top = highSpeed > 0 ? highSpeed * 1.08 : 150.0;
    axes.speedTicks = axisTicks(0, top, 6);
    axes.topSpeed = std::max(axes.speedTicks.back(), top);
    // One X is 150 bytes per ms here: a topSpeed of 10 800 is 72 X, marked at 0, 20, 40 and 60.
    axes.factorTicks = axisTicks(0, axes.topSpeed / 150.0, 6);
    axes.positionTicks = axisTicks(axes.lowMo, axes.highMo, 8);
    return axes;
}

double curveSpeedScale(const std::vector<std::vector<CurveSegment>>& curves)
{
    std::vector<std::pair<double, double>> speeds; // speed, ns
    double highest = 0, time = 0;
    for (const auto& curve : curves)
        for (const CurveSegment& s : curve) {
            if (s.ns == 0)
                continue;
            speeds.emplace_back(s.speed(), static_cast<double>(s.ns));
            highest = std::max(highest, s.speed());
            time += static_cast<double>(s.ns);
        }
    if (speeds.empty())
        return 0;
    // Time is added up from the slowest speed until it reaches 98 percent. With 990 ns at 2000 and
    // 10 ns at 50 000, that happens at 2000 and the scale is 2500. With 970 and 30 ns it happens
    // at 50 000, and highest caps the scale there.
    std::sort(speeds.begin(), speeds.end());
    double below = 0, percentile = speeds.back().first;
    for (const auto& [speed, ns] : speeds) {
        below += ns;
        if (below >= 0.98 * time) {
            percentile = speed;
            break;
        }
    }
    return std::min(highest, 1.25 * percentile);
}

std::size_t clippedSegments(const std::vector<std::vector<CurveSegment>>& curves, double scale)
{
    std::size_t count = 0;
    for (const auto& curve : curves)
        for (const CurveSegment& s : curve)
            count += s.speed() > scale ? 1 : 0;
    return count;
}

std::string clippedText(std::size_t count, double scale, int language)
{
    if (count == 0)
        return {};
    // No '.' is written with 0 decimals, but it still makes groupedText group with commas in
    // English.
    const std::string limit = groupedText(scale, 0, '.', language) + "\u00a0Ko / s";
    return fill(
        say(forCount(texts::CurveClipped, count, static_cast<Language>(language)), static_cast<Language>(language)),
        {std::to_string(count), limit});
}

std::string groupedText(double number, int decimals, char separator, int language)
{
    std::string text = decimalText(number, decimals, separator);
    const std::string group = language == English && separator != ',' ? "," : "\u00a0";
    // A minus sign is stepped over, so that "-123" gets no mark between the sign and the digits.
    std::size_t start = text.empty() || text[0] != '-' ? 0 : 1;
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos || decimals == 0)
        end = text.size();
    // Going from the right, an insertion does not shift the places still to come: 1234567 gets its
    // marks at 4, then at 1. The bound of start + 3 keeps a mark from landing before the first
    // digit.
    for (std::size_t at = end; at > start + 3; at -= 3)
        text.insert(at - 3, group);
    return text;
}

std::vector<double> axisTicks(double low, double high, int count)
{
    // The negated test also catches NaN. Returning one mark keeps the result from being empty,
    // which curveAxes needs for back().
    if (!(high > low) || count < 1)
        return {low};
    // From 3 to 47 with a count of 8, rough is 5.5 and power 1; factors 1, 2 and 5 are too small,
    // so step is 10 and the marks are 10, 20, 30 and 40.
    const double rough = (high - low) / count;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough)
            break;
    }
    std::vector<double> ticks;
    // The small margin keeps a last mark that repeated additions pushed just past high. A mark
    // left near 0 by rounding becomes exactly 0, so that it is not written as "-0".
    for (double tick = std::ceil(low / step) * step; tick <= high + step * 1e-9; tick += step)
        ticks.push_back(std::abs(tick) < step * 1e-9 ? 0.0 : tick);
    return ticks;
}

std::string curveText(CurveText text, int language)
{
    const auto in = static_cast<Language>(language);
    switch (text) {
    case CurveText::Title:
        return std::string(say(texts::CurveTitle, in));
    case CurveText::SpeedAxis:
        return "Ko / s";
    case CurveText::FactorAxis:
        return "X";
    case CurveText::DeviceAxis:
        return std::string(say(texts::CurveDeviceAxis, in));
    case CurveText::RunBytesAxis:
        return std::string(say(texts::CurveRunBytesAxis, in));
    case CurveText::ReadBytesAxis:
        return std::string(say(texts::CurveReadBytesAxis, in));
    case CurveText::NoCurve:
        return std::string(say(texts::CurveNone, in));
    case CurveText::Save:
        return std::string(say(texts::CurveSave, in));
    }
    return {};
}

std::string curveDescription(const std::vector<FileCurve>& curves, int language, char decimalSeparator)
{
    const std::optional<CurveSummary> summary = summarize(curves);
    if (!summary)
        return curveText(CurveText::NoCurve, language);
    const auto speed = [](double value) { return std::to_string(std::llround(value)) + "\u00a0Ko / s"; };
    const auto mo = [&](double bytes) { return decimalText(bytes / BytesPerMo, 1, decimalSeparator); };
    // The same two positions are device places in one case and bytes read in the other, so the
    // sentence has to follow onDevice.
    return say(summary->onDevice ? texts::CurveDescriptionOnMedium : texts::CurveDescriptionOfBytesRead,
               static_cast<Language>(language),
               {speed(summary->lowest), speed(summary->mean), speed(summary->highest), mo(summary->slowestFrom),
                mo(summary->slowestTo)});
}

std::string curveCsv(const std::vector<std::vector<FileCurve>>& tests)
{
    std::string out(CurveCsvHeader);
    out += "\r\n";
    for (std::size_t test = 0; test < tests.size(); ++test) {
        const bool onDevice = curveOnDevice(tests[test]);
        for (const FileCurve& curve : tests[test]) {
            for (std::size_t i = 0; i < curve.samples.size(); ++i) {
                const CurveSample& sample = curve.samples[i];
                // Decided per test: if one sample lacks its place, every position of that test is
                // in bytes read, even on rows whose device offset is filled in.
                const std::uint64_t position = onDevice ? *sample.device : curve.runOffset + sample.offset;
                out += std::to_string(test + 1) + "," + csvField(curve.path) + "," + std::to_string(sample.offset) +
                       "," + (sample.device ? std::to_string(*sample.device) : std::string()) + "," +
                       std::to_string(sample.ns) + "," +
                       decimalText(static_cast<double>(position) / BytesPerMo, 6, '.') + ",";
                if (i > 0) {
                    const CurveSample& before = curve.samples[i - 1];
                    const std::uint64_t ns = sample.ns - before.ns;
                    // The speed stays empty, not 0, when no time passed or no byte was read. The
                    // row itself is kept, whereas curveSegments drops a pair that read nothing.
                    if (ns != 0 && sample.offset > before.offset)
                        out += decimalText(
                            static_cast<double>(sample.offset - before.offset) * 1e6 / static_cast<double>(ns), 3, '.');
                }
                out += "\r\n";
            }
        }
    }
    return out;
}

} // namespace kalderyn::core
