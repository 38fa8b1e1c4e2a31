// Timed reading of test files and the speed figure.
#pragma once

#include "commun.h"
#include "interfaces.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kalderyn::core {

inline constexpr std::size_t ReadBlockSize = 8192; // bytes

// Outcome of a run over the test files.
struct RunResult {
    std::uint64_t bytes = 0; // total size of the files read
    std::uint64_t ms = 0;    // total of the per-file times
    std::int64_t speed = 0;  // bytes per ms ("Ko / s"); meaningful only when timed()

    // False when every read finished within one tick, or nothing was read: no
    // speed can honestly be computed from a zero time.
    bool timed() const { return ms != 0; }
};

// Speed of bytes read in ms milliseconds: both sums stored as 6-byte reals,
// divided, the quotient stored and rounded half to even. ms must not be 0.
std::int64_t speedOf(std::uint64_t bytes, std::uint64_t ms);

class Measurement {
public:
    Measurement(DirectoryLister& lister, FileReader& reader, TickClock& clock);

    // Number of non-folder entries below the folder of mask, sub-folders included.
    int CountFiles(const std::string& mask);

    // Milliseconds spent reading path to its end and closing it (not opening).
    // Fills timing when given, with the bytes actually read. Throws IoError.
    std::uint32_t TimeFileRead(const std::string& path, FileTiming* timing = nullptr);

    // A run over every entry directly in the folder of mask. Expects FileTotal set
    // by the caller (from CountFiles) and FilesDone at 0. Each file goes to
    // listener.fileTimed with its listed size, the figure the speed is made of,
    // then listener.progress with the share done, never above 100.
    RunResult ReadFiles(const std::string& mask, RunListener& listener);

    // A run over the non-empty slots of files, in slot order; sets FileTotal and
    // FilesDone itself. Each size comes from listing that exact file (0 when it is
    // gone; opening it then fails). Reports as ReadFiles does.
    RunResult ReadFilesbis(const TestFilesSlots& files, RunListener& listener);

    int FileTotal = 0;
    int FilesDone = 0;

private:
    void fileDone(RunListener& listener);

    DirectoryLister& m_lister;
    FileReader& m_reader;
    TickClock& m_clock;
    std::array<std::byte, ReadBlockSize> m_buffer{};
};

} // namespace kalderyn::core
