#include "measure.h"

#include "real48.h"

#include <algorithm>

namespace kalderyn::core {

namespace {

bool isDotEntry(const DirEntry& entry)
{
    return entry.name == "." || entry.name == "..";
}

} // namespace

std::int64_t speedOf(std::uint64_t bytes, std::uint64_t ms)
{
    if (ms == 0)
        return 0; // no finite speed; callers check RunResult::timed() first
    const long double quotient =
        toReal48(toReal48(static_cast<long double>(bytes)) / toReal48(static_cast<long double>(ms)));
    return roundHalfEven(quotient);
}

Measurement::Measurement(DirectoryLister& lister, FileReader& reader, TickClock& clock)
    : m_lister(lister), m_reader(reader), m_clock(clock)
{
}

int Measurement::CountFiles(const std::string& mask)
{
    int count = 0;
    for (const DirEntry& entry : m_lister.list(mask)) {
        if (isDotEntry(entry))
            continue;
        if (entry.attr & faDirectory) {
            // A folder carrying the reparse bit is another volume's root: not ours to walk.
            if (!(entry.attr & faReparsePoint))
                count += CountFiles(maskFolder(mask) + entry.name + "/*.*");
        } else {
            ++count;
        }
    }
    return count;
}

std::uint32_t Measurement::TimeFileRead(const std::string& path, std::uint64_t listedSize, FileTiming* timing)
{
    // A failing read or close throws; the open file's destructor then releases it.
    const std::unique_ptr<OpenFile> file = m_reader.open(path);
    // The tick and the nanoseconds come from the same two readings, after the open:
    // opening is not timed.
    const ClockReading start = m_clock.reading();
    std::uint64_t bytesRead = 0;
    // Each request asks for no more than is left of the listed size; the first one is
    // made even for an empty file, so every file costs at least one read.
    std::size_t count;
    do {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(m_buffer.size(), listedSize - bytesRead));
        count = file->read(std::span<std::byte>(m_buffer.data(), wanted));
        bytesRead += std::min<std::uint64_t>(count, wanted);
    } while (count != 0 && bytesRead < listedSize);
    file->close();
    const ClockReading end = m_clock.reading();
    const std::uint32_t ms = end.tick - start.tick; // modulo 2^32: right across one wrap
    if (timing) {
        *timing = FileTiming{};
        timing->path = path;
        timing->bytes = bytesRead;
        timing->ms = ms;
        timing->cacheDropped = file->cacheDropped();
        timing->listedBytes = listedSize;
        timing->ns = end.ns - start.ns;
        timing->cpuNs = end.cpuNs - start.cpuNs;
    }
    return ms;
}

RunResult Measurement::ReadFiles(const std::string& mask, RunListener& listener)
{
    const std::string prefix = mask.substr(0, mask.rfind('/') + 1);
    RunResult result;
    for (const DirEntry& entry : m_lister.list(mask)) {
        if (isDotEntry(entry))
            continue;
        // Every other entry is read, hidden or not; a folder fails to open and
        // ends the run with the reader's error.
        timeInto(result, prefix + entry.name, entry.size, listener);
    }
    if (result.timed())
        result.speed = speedOf(result.bytes, result.ms);
    return result;
}

RunResult Measurement::ReadFilesbis(const TestFilesSlots& files, RunListener& listener)
{
    FileTotal = files.filled();
    FilesDone = 0;
    RunResult result;
    for (int slot = TestFilesSlots::First; slot <= TestFilesSlots::Last; ++slot) {
        const std::string& path = files[slot];
        if (path.empty())
            continue;
        // The listed size comes from a look-up of that exact file; a file gone since
        // the search is not found and then fails to open.
        const std::vector<DirEntry> found = m_lister.lookUp(path);
        const std::uint64_t size = found.empty() ? 0 : found.front().size;
        timeInto(result, path, size, listener);
    }
    if (result.timed())
        result.speed = speedOf(result.bytes, result.ms);
    return result;
}

void Measurement::timeInto(RunResult& result, const std::string& path, std::uint64_t listedSize,
                           RunListener& listener)
{
    FileTiming timing;
    result.ms += TimeFileRead(path, listedSize, &timing);
    result.bytes += timing.bytes;
    result.ns += timing.ns;
    result.cpuNs += timing.cpuNs;
    listener.fileTimed(timing);
    fileDone(listener);
}

void Measurement::fileDone(RunListener& listener)
{
    ++FilesDone;
    // A file added after the count would push the share past the whole, and an
    // empty count has no share at all: both show as complete.
    int percent = 100;
    if (FileTotal > 0)
        percent = static_cast<int>(std::min<std::int64_t>(100, std::int64_t{FilesDone} * 100 / FileTotal));
    listener.progress(percent);
}

} // namespace kalderyn::core
