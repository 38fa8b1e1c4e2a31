// Kept results compared with the first of them, as --compare gives them: the figures'
// difference, or why there is none, and for two surface scans of one medium what
// changed between them. Every face lays these out; none decides them itself.
#pragma once

#include "catalogue.h"
#include "stored.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalderyn::core {

// Why a result's figure is not compared with the first's.
enum class CompareReason {
    otherKind,   // another kind of test: its figure means something else
    otherMedium, // a surface scan of another medium
};

// "other_kind", "other_medium": the words of the JSON document.
std::string_view compareReasonWord(CompareReason reason);

// Two surface scans of one medium, in the order they were taken (by date, then number).
struct SurfaceComparison {
    std::int64_t earlierId = 0;
    std::int64_t laterId = 0;
    std::uint64_t mediumBytes = 0;
    SurfaceChanges changes;
};

// One result beside the first. The first has neither a difference nor a reason; a result
// of the same kind has its difference unless the first's figure is 0.
struct Comparison {
    std::optional<double> differencePercent; // (figure - first's) / first's, %
    std::optional<CompareReason> reason;
    std::optional<SurfaceComparison> surface; // surface scans of the first's medium
};

// The results, in the order asked, each beside the first. A figure is compared only with
// one of the same kind of test: a file test's speed, a drive scan's, an access time, a
// surface scan's rate on the same medium.
std::vector<Comparison> compareResults(const std::vector<StoredResult>& results);

// The difference column of --compare: "+12,5 %", "autre sorte de test" / "another kind
// of test", "autre support" / "another medium", or empty.
std::string comparisonText(const Comparison& comparison, Language language, char separator);

} // namespace kalderyn::core
