// Timed reading of test files and the speed figure.
#pragma once

#include "commun.h"
#include "interfaces.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace kalderyn::core {

inline constexpr std::size_t ReadBlockSize = 8192; // bytes

// The read curve takes a sample every so many blocks: never fewer than CurveMinBlocks
// (256 KiB: the clock then costs nothing next to the reads, and each sample spans at
// least two of the 128 KiB read-ahead requests a drive is usually sent, so the curve
// shows the drive, not which sample a request happened to end in), and as many as keep
// a test near CurveSampleTarget samples.
inline constexpr std::size_t CurveMinBlocks = 32;
inline constexpr std::uint64_t CurveSampleTarget = 2048;

// Blocks between two samples when plannedBytes are to be read.
std::size_t curveStrideBlocks(std::uint64_t plannedBytes);

// Outcome of a run over the test files.
struct RunResult {
    std::uint64_t bytes = 0;       // total of the bytes actually read
    std::uint64_t ms = 0;          // total of the per-file times
    std::int64_t speed = 0;        // bytes per ms ("Ko / s"); meaningful only when timed()
    std::uint64_t ns = 0;          // total of the per-file times in nanoseconds
    std::uint64_t cpuNs = 0;       // processor time used while the files were timed
    std::vector<FileCurve> curves; // one per file timed, in reading order

    // A speed exists only when bytes were read in a measurable time: false when
    // nothing was read (no file, or only empty ones), or when every read finished
    // within one tick.
    bool timed() const { return ms != 0 && bytes != 0; }
    // No byte was read at all: nothing to measure, whatever the time.
    bool nothingRead() const { return bytes == 0; }
};

// Speed of bytes read in ms milliseconds: both sums stored as 6-byte reals,
// divided, the quotient stored and rounded half to even. ms must not be 0.
std::int64_t speedOf(std::uint64_t bytes, std::uint64_t ms);

class Measurement {
public:
    Measurement(DirectoryLister& lister, FileReader& reader, TickClock& clock);

    // A run on a thread of its own is stopped through stop: it is checked before each
    // block read and each folder counted, and a run asked to stop throws RunStopped,
    // its open file closed. Without one, a run goes to its end.
    void setStopToken(std::stop_token stop) { m_stop = std::move(stop); }

    // Number of non-folder entries below the folder of mask, sub-folders included.
    // Only plain folders of the same volume are entered: never a link, never the
    // root of another volume mounted below.
    int CountFiles(const std::string& mask);

    // Milliseconds spent reading path and closing it (not opening). The file is read
    // to its end or to listedSize bytes, whichever comes first: bytes beyond the
    // size it was listed with are never counted, so a file that never ends is not
    // read for ever. Fills timing when given, with the bytes actually read and the
    // same interval in nanoseconds and processor time. Throws IoError.
    std::uint32_t TimeFileRead(const std::string& path, std::uint64_t listedSize, FileTiming* timing = nullptr);

    // A run over every entry directly in the folder of mask. Expects FileTotal set
    // by the caller (from CountFiles) and FilesDone at 0. Each file goes to
    // listener.fileTimed with the bytes read from it, the figure the speed is made
    // of, then listener.progress with the share done, never above 100.
    RunResult ReadFiles(const std::string& mask, RunListener& listener);

    // A run over the non-empty slots of files, in slot order; sets FileTotal and
    // FilesDone itself. Each listed size comes from looking that exact file up (0
    // when it is gone; opening it then fails). Reports as ReadFiles does.
    RunResult ReadFilesbis(const TestFilesSlots& files, RunListener& listener);

    // Both runs record each file's read curve into RunResult::curves and hand every
    // sample to listener.curveSampled. Off, the files are timed with no sample at all.
    bool sampleCurves = true;

    int FileTotal = 0;
    int FilesDone = 0;

private:
    // Where the samples of a file go while it is timed.
    struct CurveTarget {
        FileCurve& curve;
        std::size_t file;         // index in the run
        std::size_t strideBlocks; // blocks between two samples
        RunListener& listener;
    };
    std::uint32_t timeFile(const std::string& path, std::uint64_t listedSize, FileTiming* timing, CurveTarget* target);
    // Times one file into the run's sums and reports it.
    void timeInto(RunResult& result, const std::string& path, std::uint64_t listedSize, std::size_t strideBlocks,
                  RunListener& listener);
    void fileDone(RunListener& listener);
    void throwIfStopped() const;

    DirectoryLister& m_lister;
    FileReader& m_reader;
    TickClock& m_clock;
    std::array<std::byte, ReadBlockSize> m_buffer{};
    std::stop_token m_stop;
};

} // namespace kalderyn::core
