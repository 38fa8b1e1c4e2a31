// What a surface scan's result says, in words: its verdict, its buckets, its areas and
// the files there. Every face lays these out; none words them itself.
#pragma once

#include "catalogue.h"
#include "surfacescan.h"

#include <string>
#include <string_view>

namespace kalderyn::core {

// The stable words of the JSON document: "good", "worn", "damaged".
std::string_view surfaceVerdictWord(SurfaceVerdict verdict);
// "bon" / "good", "usé" / "worn", "endommagé" / "damaged": the verdict in one word.
std::string surfaceVerdictName(SurfaceVerdict verdict, Language language);
// "under_5_ms", "5_to_20_ms", ..., "600_ms_or_more", "unreadable".
std::string_view surfaceBucketWord(SurfaceBucket bucket);
// "< 5 ms", "5–20 ms", ..., "≥ 600 ms", "illisible" / "unreadable".
std::string surfaceBucketLabel(SurfaceBucket bucket, Language language);

// A size as the scan says it: "12,0 Ko" below a Mo, else "345,2 Mo" (Ko = 1024 bytes,
// Mo = 1048576), with the decimal separator given.
std::string surfaceSizeText(std::uint64_t bytes, char decimalSeparator);

// The verdict first, with the counts and bytes of each kind of area; for a cut scan,
// no verdict and how far it got.
std::string surfaceVerdictText(const SurfaceResult& result, Language language, char decimalSeparator);

// "à 345,2 Mo (49,3 %), 12,0 Ko": where an area lies on the medium, and its size.
std::string surfaceAreaText(const MediumRange& area, std::uint64_t mediumBytes, Language language,
                            char decimalSeparator);

// How the medium was read: the device in blocks of N bytes, or the volume's files only.
std::string surfaceReadPathText(const SurfaceResult& result, std::string_view device, Language language,
                                char decimalSeparator);

// The rate this run read at, its bytes over its time: "Débit : 21400 Ko / s (256,0 Mo lus
// en 12,5 s)."; empty when it read nothing or took no time.
std::string surfaceRateText(const SurfaceResult& result, Language language, char decimalSeparator);
// That rate in bytes per ms (Ko/s, 1 Ko = 1000 bytes); 0 when it read nothing or took no time.
double surfaceRateKoS(const SurfaceResult& result);

// The points of a surface scan's speed curve: enough to follow a drive's zones, few enough
// that each joins several reads, so that one read held up by the machine does not spike it.
inline constexpr std::size_t SurfaceCurvePoints = 400;

// Areas of areaBytes each, given as (bytes read, ns) in increasing position, neighbours
// joined into at most about maxPoints points of about equal bytes; areas with no bytes read
// are left out, and no point spans one.
std::vector<ScanPoint> joinedAreaPoints(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& areas,
                                        std::uint64_t areaBytes, std::size_t maxPoints = SurfaceCurvePoints);

// The speed across the medium as a full drive scan's points, so that it is drawn and
// written as a scan's curve is: this run's reads area by area in increasing position,
// joined by joinedAreaPoints.
ScanResult surfaceSpeedScan(const SurfaceResult& result, std::size_t maxPoints = SurfaceCurvePoints);

// The share of the places to read that is done: read, or failed for good; 0 to 100.
double surfaceDonePercent(const SurfaceResult& result);

// "Lecture : 345,2 Mo (49,3 %), 0,0 Ko illisible(s), reste 1 min 5 s": where a scan under
// way stands, what failed so far and the time left at the pace so far.
std::string surfaceProgressText(const SurfaceProgress& progress, Language language, char decimalSeparator);

} // namespace kalderyn::core
