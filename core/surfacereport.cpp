#include "surfacereport.h"

#include "results.h"

#include <algorithm>
#include <cstdio>

namespace kalderyn::core {

namespace {

std::string decimal(double value, char separator)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string out = text;
    for (char& c : out)
        if (c == '.')
            c = separator;
    return out;
}

std::uint64_t total(const std::vector<MediumRange>& areas)
{
    std::uint64_t bytes = 0;
    for (const MediumRange& area : areas)
        bytes += area.bytes;
    return bytes;
}

std::string durationText(double seconds)
{
    const auto whole = static_cast<long long>(seconds + 0.5);
    if (whole < 60)
        return std::to_string(whole) + " s";
    if (whole < 3600)
        return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
    return std::to_string(whole / 3600) + " h " + std::to_string(whole / 60 % 60) + " min";
}

} // namespace

std::string_view surfaceVerdictWord(SurfaceVerdict verdict)
{
    switch (verdict) {
    case SurfaceVerdict::good:
        return "good";
    case SurfaceVerdict::worn:
        return "worn";
    case SurfaceVerdict::damaged:
        return "damaged";
    }
    return "good";
}

std::string surfaceVerdictName(SurfaceVerdict verdict, Language language)
{
    switch (verdict) {
    case SurfaceVerdict::good:
        break;
    case SurfaceVerdict::worn:
        return std::string(say(texts::SurfaceVerdictWorn, language));
    case SurfaceVerdict::damaged:
        return std::string(say(texts::SurfaceVerdictDamaged, language));
    }
    return std::string(say(texts::SurfaceVerdictGood, language));
}

std::string_view surfaceBucketWord(SurfaceBucket bucket)
{
    switch (bucket) {
    case SurfaceBucket::under5ms:
        return "under_5_ms";
    case SurfaceBucket::under20ms:
        return "5_to_20_ms";
    case SurfaceBucket::under50ms:
        return "20_to_50_ms";
    case SurfaceBucket::under200ms:
        return "50_to_200_ms";
    case SurfaceBucket::under600ms:
        return "200_to_600_ms";
    case SurfaceBucket::from600ms:
        return "600_ms_or_more";
    case SurfaceBucket::unreadable:
        return "unreadable";
    }
    return "unreadable";
}

std::string surfaceBucketLabel(SurfaceBucket bucket, Language language)
{
    switch (bucket) {
    case SurfaceBucket::under5ms:
        return "< 5 ms";
    case SurfaceBucket::under20ms:
        return "5–20 ms";
    case SurfaceBucket::under50ms:
        return "20–50 ms";
    case SurfaceBucket::under200ms:
        return "50–200 ms";
    case SurfaceBucket::under600ms:
        return "200–600 ms";
    case SurfaceBucket::from600ms:
        return "≥ 600 ms";
    case SurfaceBucket::unreadable:
        break;
    }
    return std::string(say(texts::SurfaceUnreadable, language));
}

std::string surfaceSizeText(std::uint64_t bytes, char decimalSeparator)
{
    constexpr double mo = 1048576.0;
    if (static_cast<double>(bytes) < mo)
        return decimal(static_cast<double>(bytes) / 1024.0, decimalSeparator) + " Ko";
    return decimal(static_cast<double>(bytes) / mo, decimalSeparator) + " Mo";
}

std::string surfaceVerdictText(const SurfaceResult& result, Language language, char decimalSeparator)
{
    if (!result.verdict)
        return say(texts::SurfaceCut, language, {decimal(surfaceDonePercent(result), decimalSeparator)});
    const std::string slowCount = std::to_string(result.slow.size());
    const std::string slowBytes = surfaceSizeText(total(result.slow), decimalSeparator);
    switch (*result.verdict) {
    case SurfaceVerdict::good:
        return std::string(say(texts::SurfaceGood, language));
    case SurfaceVerdict::worn:
        return say(texts::SurfaceWorn, language,
                   {slowCount, slowBytes, std::to_string(result.recovered.size()),
                    surfaceSizeText(total(result.recovered), decimalSeparator)});
    case SurfaceVerdict::damaged:
        return say(texts::SurfaceDamaged, language,
                   {std::to_string(result.unreadable.size()),
                    surfaceSizeText(total(result.unreadable), decimalSeparator), slowCount, slowBytes});
    }
    return {};
}

std::string surfaceAreaText(const MediumRange& area, std::uint64_t mediumBytes, Language language,
                            char decimalSeparator)
{
    const double share =
        mediumBytes == 0 ? 0.0 : static_cast<double>(area.offset) * 100.0 / static_cast<double>(mediumBytes);
    return say(texts::SurfaceArea, language,
               {decimal(static_cast<double>(area.offset) / 1048576.0, decimalSeparator) + " Mo",
                decimal(share, decimalSeparator), surfaceSizeText(area.bytes, decimalSeparator)});
}

std::string surfaceReadPathText(const SurfaceResult& result, std::string_view device, Language language,
                                char decimalSeparator)
{
    const std::string block = std::to_string(result.blockBytes);
    if (result.path == ReadPath::device)
        return say(texts::SurfaceDevicePath, language, {device, block});
    return say(texts::SurfaceFilesPath, language,
               {device, surfaceSizeText(result.readableBytes, decimalSeparator),
                surfaceSizeText(result.mediumBytes, decimalSeparator), block});
}

double surfaceRateKoS(const SurfaceResult& result)
{
    if (result.runNs == 0)
        return 0;
    return static_cast<double>(result.runBytes) * 1e6 / static_cast<double>(result.runNs);
}

std::string surfaceRateText(const SurfaceResult& result, Language language, char decimalSeparator)
{
    if (result.runNs == 0 || result.runBytes == 0)
        return {};
    return say(texts::SurfaceRate, language,
               {speedText(static_cast<std::int64_t>(surfaceRateKoS(result) + 0.5)),
                surfaceSizeText(result.runBytes, decimalSeparator),
                decimal(static_cast<double>(result.runNs) * 1e-9, decimalSeparator)});
}

std::vector<ScanPoint> joinedAreaPoints(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& areas,
                                        std::uint64_t areaBytes, std::size_t maxPoints)
{
    std::uint64_t readBytes = 0;
    for (const auto& area : areas)
        readBytes += area.first;
    const std::uint64_t band = std::max<std::uint64_t>(1, readBytes / std::max<std::size_t>(1, maxPoints));
    std::vector<ScanPoint> points;
    bool gap = true;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const auto [bytes, ns] = areas[i];
        if (bytes == 0) {
            gap = true;
            continue;
        }
        if (gap || points.back().bytes >= band)
            points.push_back({i * areaBytes, 0, 0});
        gap = false;
        points.back().bytes += bytes;
        points.back().ns += ns;
    }
    return points;
}

ScanResult surfaceSpeedScan(const SurfaceResult& result, std::size_t maxPoints)
{
    ScanResult scan;
    scan.path = result.path;
    scan.mode = ScanMode::full;
    scan.mediumBytes = result.mediumBytes;
    scan.coveredBytes = result.readableBytes;
    scan.blockBytes = result.blockBytes;
    scan.spinUpNs = result.spinUpNs;
    scan.cut = result.cut;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> areas;
    areas.reserve(result.areas.size());
    for (const SurfaceArea& area : result.areas)
        areas.emplace_back(area.bytes, area.ns);
    scan.points = joinedAreaPoints(areas, result.areaBytes, maxPoints);
    scan.figures = scanFigures(scan.points);
    return scan;
}

double surfaceDonePercent(const SurfaceResult& result)
{
    if (result.readableBytes == 0)
        return 0;
    std::uint64_t done = result.map.bytesWith(BlockStatus::finished) + result.map.bytesWith(BlockStatus::badSector);
    done = std::min(done, result.readableBytes);
    return static_cast<double>(done) * 100.0 / static_cast<double>(result.readableBytes);
}

std::string surfaceProgressText(const SurfaceProgress& progress, Language language, char decimalSeparator)
{
    const Text& phase = progress.phase == SurfacePhase::reading     ? texts::SurfaceProgressReading
                        : progress.phase == SurfacePhase::narrowing ? texts::SurfaceProgressNarrowing
                                                                    : texts::SurfaceProgressRetrying;
    const double share = progress.readableBytes == 0 ? 0.0
                                                     : static_cast<double>(progress.doneBytes) * 100.0 /
                                                           static_cast<double>(progress.readableBytes);
    std::string left = "?";
    if (progress.doneBytes > 0 && progress.readableBytes >= progress.doneBytes)
        left = durationText(static_cast<double>(progress.elapsedNs) * 1e-9 *
                            static_cast<double>(progress.readableBytes - progress.doneBytes) /
                            static_cast<double>(progress.doneBytes));
    return say(texts::SurfaceProgressLine, language,
               {say(phase, language), surfaceSizeText(progress.position, decimalSeparator),
                decimal(share, decimalSeparator), surfaceSizeText(progress.unreadableBytes, decimalSeparator), left});
}

} // namespace kalderyn::core
