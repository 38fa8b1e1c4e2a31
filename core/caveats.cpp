/*
 * Turns the raw figures of one run into warnings about how far its speed can be believed.
 * precisionOf derives the ratios, caveatsOf holds them against the thresholds and copies the
 * numbers that matter into Caveat values, and caveatSentence and caveatLine word those values
 * later without going back to the report. mostSerious picks one entry by rank, an order separate
 * from the one caveatsOf lists them in. Nothing is kept between calls.
 */
#include "caveats.h"

#include "catalogue.h"
#include "commun.h"
#include "curve.h"
#include "drivescan.h"

#include <algorithm>

namespace kalderyn::core {

namespace {

// A file of at least this size taking under half of it on its volume is mostly holes;
// smaller files may be kept inside their inode with nothing allocated.
constexpr std::uint64_t holeCheckMinBytes = 4096;

// A lower number is more urgent. Kinds that share a number tie, and mostSerious then keeps
// whichever comes first in the list.
int rank(Caveat::Kind kind)
{
    switch (kind) {
    case Caveat::MemoryMedium:
    case Caveat::Holes:
    case Caveat::DeviceShare:
        return 0;
    case Caveat::CacheKept:
        return 1;
    case Caveat::ProcessorBound:
        return 2;
    case Caveat::Uncertainty:
        break;
    }
    return 3;
}

} // namespace

Precision precisionOf(const RunResult& result, std::size_t files, std::optional<std::uint64_t> deviceBytes)
{
    Precision precision;
    const double nsMs = static_cast<double>(result.ns) / 1e6;
    // Neither value may be zero here: 3,000,000 bytes in 2,000,000 ns is 2 ms, so 1,500,000 bytes
    // per ms.
    if (result.ns != 0 && result.bytes != 0)
        precision.speedExact = static_cast<double>(result.bytes) / nsMs;
    // Each file's count of ticks is less than one tick away from its true time, either way.
    if (files != 0) {
        // The millisecond count is preferred: 3 files over 50 ms give 6 percent. A run that
        // counted no tick falls back to nanoseconds, where 2 files in 0.5 ms give 400 percent, so
        // the value can pass 100. With both times at zero it stays unset.
        if (result.ms != 0)
            precision.uncertaintyPercent = static_cast<double>(files) * 100.0 / static_cast<double>(result.ms);
        else if (result.ns != 0)
            precision.uncertaintyPercent = static_cast<double>(files) * 100.0 / nsMs;
    }
    precision.cpuMs = static_cast<double>(result.cpuNs) / 1e6;
    // Halving ns cannot overflow as doubling cpuNs could. Exactly half is not enough: with ns at
    // 1000, 500 is not processor-bound and 501 is.
    precision.processorBound = result.ns != 0 && result.cpuNs > result.ns / 2;
    // An unknown device count leaves the percentage unset, which raises no caveat, while a known
    // count of 0 gives 0 percent and does.
    if (deviceBytes && result.bytes != 0)
        precision.devicePercent = static_cast<double>(*deviceBytes) * 100.0 / static_cast<double>(result.bytes);
    return precision;
}

std::vector<Caveat> caveatsOf(const RunReport& report)
{
    std::vector<Caveat> caveats;
    const Precision precision = precisionOf(report.result, report.files.size(), report.deviceBytes);
    // The comparison is strict, so exactly 5 percent passes without a caveat.
    if (precision.uncertaintyPercent && *precision.uncertaintyPercent > UncertaintyWarningPercent) {
        Caveat caveat;
        caveat.kind = Caveat::Uncertainty;
        caveat.percent = *precision.uncertaintyPercent;
        caveats.push_back(caveat);
    }
    if (precision.processorBound) {
        Caveat caveat;
        caveat.kind = Caveat::ProcessorBound;
        caveat.cpuMs = precision.cpuMs;
        caveat.timedMs = static_cast<double>(report.result.ns) / 1e6;
        caveats.push_back(caveat);
    }
    // Holes are not read from the disk: the bytes come from nowhere, at memory speed.
    bool holes = false;
    // Entry i of both lists describes the same file, and the second list may be empty, so both
    // sizes bound the loop. It stops at the first match, which keeps the list to one Holes caveat.
    for (std::size_t i = 0; i < report.files.size() && i < report.allocated.size() && !holes; ++i) {
        const FileTiming& file = report.files[i];
        const std::optional<std::uint64_t>& allocated = report.allocated[i];
        // A 10000-byte file with 4999 bytes allocated is reported; with 5000 it is not.
        if (!allocated || file.bytes < holeCheckMinBytes || *allocated >= file.bytes / 2)
            continue;
        Caveat caveat;
        caveat.kind = Caveat::Holes;
        caveat.path = file.path;
        caveat.allocated = *allocated;
        caveat.read = file.bytes;
        caveats.push_back(caveat);
        holes = true;
    }
    // Holes also lower the device's share, so the share is told only when they have not already
    // explained it.
    if (!holes && precision.devicePercent && *precision.devicePercent < DeviceWarningPercent) {
        Caveat caveat;
        caveat.kind = Caveat::DeviceShare;
        caveat.percent = *precision.devicePercent;
        caveats.push_back(caveat);
    }
    // Only where the system could tell: a file it hides that from is left to the device's
    // counter (the device share above), never said to be cached.
    if (std::any_of(report.files.begin(), report.files.end(),
                    [](const FileTiming& f) { return f.cacheKnown && !f.cacheDropped; })) {
        Caveat caveat;
        caveat.kind = Caveat::CacheKept;
        caveats.push_back(caveat);
    }
    return caveats;
}

// The list must hold at least one caveat, because the iterator is dereferenced at once. The
// returned reference points into the caller's list and is valid only while that element is.
const Caveat& mostSerious(const std::vector<Caveat>& caveats)
{
    return *std::min_element(caveats.begin(), caveats.end(),
                             [](const Caveat& a, const Caveat& b) { return rank(a.kind) < rank(b.kind); });
}

std::string caveatSentence(const Caveat& caveat, int languageNumber, char decimalSeparator)
{
    const auto language = static_cast<Language>(languageNumber);
    switch (caveat.kind) {
    case Caveat::Uncertainty:
        return say(texts::UncertaintySentence, language, {decimalText(caveat.percent, 1, decimalSeparator)});
    case Caveat::ProcessorBound:
        return say(texts::ProcessorSentence, language,
                   {decimalText(caveat.cpuMs, 1, decimalSeparator), decimalText(caveat.timedMs, 1, decimalSeparator)});
    case Caveat::Holes:
        return say(texts::HolesSentence, language,
                   {caveat.path, std::to_string(caveat.allocated), std::to_string(caveat.read)});
    case Caveat::DeviceShare:
        return say(texts::DeviceShareSentence, language, {decimalText(caveat.percent, 1, decimalSeparator)});
    case Caveat::MemoryMedium:
        return memoryMediumSentence({caveat.backing, caveat.path}, language);
    case Caveat::CacheKept:
        break;
    }
    return std::string(say(texts::CacheKeptSentence, language));
}

std::string caveatLine(const Caveat& caveat, int languageNumber, char decimalSeparator)
{
    const auto language = static_cast<Language>(languageNumber);
    switch (caveat.kind) {
    case Caveat::Uncertainty:
        return say(texts::UncertaintyLine, language, {decimalText(caveat.percent, 1, decimalSeparator)});
    case Caveat::ProcessorBound:
        return std::string(say(texts::ProcessorLine, language));
    case Caveat::Holes:
        return std::string(say(texts::HolesLine, language));
    case Caveat::DeviceShare:
        // Rounded to a whole percent for the short line, where caveatSentence keeps one decimal.
        return say(texts::DeviceShareLine, language, {decimalText(caveat.percent, 0, decimalSeparator)});
    case Caveat::MemoryMedium:
        return std::string(say(texts::MemoryMediumLine, language));
    case Caveat::CacheKept:
        break;
    }
    return std::string(say(texts::CacheKeptLine, language));
}

} // namespace kalderyn::core
