// How far a test's figure can be trusted, and the caveats told after it: both the
// window and kalderyn-cli show these, from the same facts.
#pragma once

#include "drivetest.h"
#include "measure.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kalderyn::core {

// What is known of one test once its files are read.
struct RunReport {
    RunResult result;
    std::vector<FileTiming> files;
    // Bytes each file takes on its volume, one per file; empty when unknown.
    std::vector<std::optional<std::uint64_t>> allocated;
    // Bytes the block devices behind the test files delivered during the test.
    std::optional<std::uint64_t> deviceBytes;
};

// How far a run's figure can be trusted, from its nanoseconds, processor time and the
// bytes its device delivered.
struct Precision {
    std::optional<double> speedExact;         // bytes per ms from the nanoseconds
    std::optional<double> uncertaintyPercent; // the tick's error bound: files x 1 ms over the time
    double cpuMs = 0;
    bool processorBound = false;         // processor time is most of the timed time
    std::optional<double> devicePercent; // bytes the device delivered over the bytes read
};

Precision precisionOf(const RunResult& result, std::size_t files, std::optional<std::uint64_t> deviceBytes);

// Above this share of its time the tick can put a figure off.
inline constexpr double UncertaintyWarningPercent = 5.0;
// Below this share of the bytes read coming from the device, the figure is not the drive's.
inline constexpr double DeviceWarningPercent = 90.0;

struct Caveat {
    enum Kind {
        Uncertainty,    // the tick's uncertainty is above UncertaintyWarningPercent: percent
        ProcessorBound, // the processor limited the figure: cpuMs of processor time in timedMs
        Holes,          // path is mostly holes: allocated bytes of read
        DeviceShare,    // the device delivered only percent of the bytes read
        CacheKept,      // the cache of some file could not be dropped
        MemoryMedium,   // a drive test's medium is served from memory: backing, and path its file
    };
    Kind kind = Uncertainty;
    double percent = 0;
    double cpuMs = 0;
    double timedMs = 0;
    std::string path; // exact bytes
    std::uint64_t allocated = 0;
    std::uint64_t read = 0;
    MemoryBacking backing = MemoryBacking::loopCached;
};

// The caveats of a timed test, in the order they are told: the uncertainty, the
// processor, the holes of the first file mostly made of them or else the device's
// share, and the cache.
std::vector<Caveat> caveatsOf(const RunReport& report);

// The caveat told most urgently when there is room for one only: a figure that is not
// the drive's (a medium served from memory, holes, the device's share), then the cache, the processor, the tick.
const Caveat& mostSerious(const std::vector<Caveat>& caveats);

// The whole sentence, with its final full stop, in language (French or English). A
// path in it is as it stands: the caller makes it safe for where it is shown.
std::string caveatSentence(const Caveat& caveat, int language, char decimalSeparator);

// The same said in a few words, for a line of the window's result page.
std::string caveatLine(const Caveat& caveat, int language, char decimalSeparator);

} // namespace kalderyn::core
