/*
 * Sets each stored result against the first one of the list. compareResults walks the list and
 * compared decides, for one pair, between a reason for not comparing and a percentage, adding the
 * changes between two surface scans. comparisonText then turns that outcome into a table cell.
 */
#include "comparison.h"

#include "curve.h"

#include <tuple>

namespace kalderyn::core {

namespace {

// A file test's speed, a drive scan's, a surface scan's rate, or an access time.
double figure(const StoredResult& result)
{
    return result.access ? result.access->averageMs : static_cast<double>(result.speed);
}

// The kinds whose figures mean the same; nothing for a kind a newer program wrote.
std::optional<int> family(const StoredResult& result)
{
    // Kinds with the same number may be compared, so a Folder test can stand beside a FoundFiles
    // one.
    switch (result.kind) {
    case StoredKind::MediaFolder:
    case StoredKind::FoundFiles:
    case StoredKind::Folder:
        return 0;
    case StoredKind::DriveScan:
        return 1;
    case StoredKind::AccessTest:
        return 2;
    case StoredKind::SurfaceScan:
        return 3;
    case StoredKind::Other:
        break;
    }
    return std::nullopt;
}

Comparison compared(const StoredResult& result, const StoredResult& first)
{
    Comparison comparison;
    // The first check matters when both kinds are Other: their empty families would be equal and
    // pass as comparable. Both results must also agree on having an access time, since figure()
    // would otherwise mix milliseconds with a speed.
    if (!family(result) || family(result) != family(first) || result.access.has_value() != first.access.has_value()) {
        comparison.reason = CompareReason::otherKind;
        return comparison;
    }
    if (result.kind == StoredKind::SurfaceScan) {
        // Surface scans are compared only on one medium.
        if (!sameSurfaceMedium(result, first)) {
            comparison.reason = CompareReason::otherMedium;
            return comparison;
        }
        // The first result asked for need not be the older one, so the pair is put in time order
        // here. Equal dates are settled by the lower id.
        const bool firstEarlier = std::tie(first.takenUtc, first.id) < std::tie(result.takenUtc, result.id);
        const StoredResult& earlier = firstEarlier ? first : result;
        const StoredResult& later = firstEarlier ? result : first;
        comparison.surface = SurfaceComparison{earlier.id, later.id, later.surface->mediumBytes,
                                               surfaceChanges(*earlier.surface, *later.surface)};
    }
    // A base of 0 leaves the difference unset and avoids the division. From 80 to 90 is +12.5
    // percent; for access times a positive difference means slower.
    if (const double base = figure(first); base > 0)
        comparison.differencePercent = (figure(result) - base) * 100.0 / base;
    return comparison;
}

} // namespace

std::string_view compareReasonWord(CompareReason reason)
{
    return reason == CompareReason::otherMedium ? "other_medium" : "other_kind";
}

std::vector<Comparison> compareResults(const std::vector<StoredResult>& results)
{
    std::vector<Comparison> out;
    out.reserve(results.size());
    // The first is recognised by its address, not its content, so a later copy of it is still
    // compared.
    for (const StoredResult& result : results)
        out.push_back(&result == &results.front() ? Comparison{} : compared(result, results.front()));
    return out;
}

std::string comparisonText(const Comparison& comparison, Language language, char separator)
{
    if (comparison.reason)
        return std::string(
            say(*comparison.reason == CompareReason::otherMedium ? texts::CompareOtherMedium : texts::CompareOtherKind,
                language));
    if (!comparison.differencePercent)
        return {};
    const double percent = *comparison.differencePercent;
    // Only the plus is added by hand, and a difference of zero takes it too.
    std::string text = percent >= 0 ? "+" : "";
    text += decimalText(percent, 1, separator);
    text += " %";
    return text;
}

} // namespace kalderyn::core
