#include "measure.h"

#include "errors.h"
#include "real48.h"

#include <algorithm>

namespace kalderyn::core {

namespace {

bool isDotEntry(const DirEntry& entry)
{
    return entry.name == "." || entry.name == "..";
}

// Where on the device the first offset bytes of a file end, from its extents in file
// order; next is where the last look-up stopped, as offsets only grow. None where those
// bytes fall in no extent (a hole, or a volume that does not say).
class DevicePositions {
public:
    explicit DevicePositions(std::vector<FileExtent> extents) : m_extents(std::move(extents)) {}

    std::optional<std::uint64_t> after(std::uint64_t offset)
    {
        if (m_extents.empty())
            return std::nullopt;
        // The byte that ends the bytes read; at offset 0, the first byte itself.
        const std::uint64_t byte = offset == 0 ? 0 : offset - 1;
        while (m_next < m_extents.size() && m_extents[m_next].logical + m_extents[m_next].length <= byte)
            ++m_next;
        if (m_next == m_extents.size() || m_extents[m_next].logical > byte)
            return std::nullopt;
        const FileExtent& extent = m_extents[m_next];
        return extent.physical + (byte - extent.logical) + (offset == 0 ? 0 : 1);
    }

private:
    std::vector<FileExtent> m_extents;
    std::size_t m_next = 0;
};

} // namespace

std::int64_t speedOf(std::uint64_t bytes, std::uint64_t ms)
{
    if (ms == 0)
        return 0; // no finite speed; callers check RunResult::timed() first
    const long double quotient =
        toReal48(toReal48(static_cast<long double>(bytes)) / toReal48(static_cast<long double>(ms)));
    return roundHalfEven(quotient);
}

std::size_t curveStrideBlocks(std::uint64_t plannedBytes)
{
    const std::uint64_t perSample = plannedBytes / CurveSampleTarget + 1;
    const std::uint64_t blocks = (perSample + ReadBlockSize - 1) / ReadBlockSize;
    return static_cast<std::size_t>(std::max<std::uint64_t>(CurveMinBlocks, blocks));
}

Measurement::Measurement(DirectoryLister& lister, FileReader& reader, TickClock& clock)
    : m_lister(lister), m_reader(reader), m_clock(clock)
{
}

void Measurement::throwIfStopped() const
{
    if (m_stop.stop_requested())
        throw RunStopped();
}

int Measurement::CountFiles(const std::string& mask)
{
    throwIfStopped();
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
    return timeFile(path, listedSize, timing, nullptr);
}

std::uint32_t Measurement::timeFile(const std::string& path, std::uint64_t listedSize, FileTiming* timing,
                                    CurveTarget* target)
{
    throwIfStopped();
    // A failing read or close throws; the open file's destructor then releases it.
    const std::unique_ptr<OpenFile> file = m_reader.open(path);
    // The file's places on the device are asked before its clock starts.
    DevicePositions positions(target ? file->extents() : std::vector<FileExtent>{});
    const auto sample = [&](std::uint64_t offset, std::uint64_t ns) {
        target->curve.samples.push_back(CurveSample{offset, positions.after(offset), ns});
        target->listener.curveSampled(target->file, target->curve);
    };
    // The tick and the nanoseconds come from the same two readings, after the open:
    // opening is not timed.
    const ClockReading start = m_clock.reading();
    if (target) {
        const std::uint64_t strideBytes = std::uint64_t{target->strideBlocks} * ReadBlockSize;
        target->curve.samples.reserve(
            static_cast<std::size_t>(std::min<std::uint64_t>(listedSize / strideBytes + 2, 4 * CurveSampleTarget)));
        sample(0, 0);
    }
    std::uint64_t bytesRead = 0;
    std::size_t blocksToSample = target ? target->strideBlocks : 0;
    // Each request asks for no more than is left of the listed size; the first one is
    // made even for an empty file, so every file costs at least one read.
    std::size_t count;
    do {
        throwIfStopped();
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(m_buffer.size(), listedSize - bytesRead));
        count = file->read(std::span<std::byte>(m_buffer.data(), wanted));
        bytesRead += std::min<std::uint64_t>(count, wanted);
        // The clock is read only here, every strideBlocks blocks; the end of the file
        // is sampled after the close instead, from the file's own last reading.
        if (blocksToSample != 0 && --blocksToSample == 0) {
            blocksToSample = target->strideBlocks;
            if (count != 0 && bytesRead < listedSize)
                sample(bytesRead, m_clock.nowNs() - start.ns);
        }
    } while (count != 0 && bytesRead < listedSize);
    file->close();
    const ClockReading end = m_clock.reading();
    const std::uint32_t ms = end.tick - start.tick; // modulo 2^32: right across one wrap
    if (target)
        sample(bytesRead, end.ns - start.ns);
    if (timing) {
        *timing = FileTiming{};
        timing->path = path;
        timing->bytes = bytesRead;
        timing->ms = ms;
        timing->cacheDropped = file->cacheDropped();
        timing->cacheKnown = file->cacheKnown();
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
    const std::vector<DirEntry> entries = m_lister.list(mask);
    std::uint64_t planned = 0;
    for (const DirEntry& entry : entries)
        planned += isDotEntry(entry) ? 0 : entry.size;
    const std::size_t stride = curveStrideBlocks(planned);
    for (const DirEntry& entry : entries) {
        if (isDotEntry(entry))
            continue;
        // Every other entry is read, hidden or not; a folder fails to open and
        // ends the run with the reader's error.
        timeInto(result, prefix + entry.name, entry.size, stride, listener);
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
        // Sizes are learnt one file at a time: each file gets its share of the samples.
        timeInto(result, path, size, curveStrideBlocks(size * static_cast<std::uint64_t>(FileTotal)), listener);
    }
    if (result.timed())
        result.speed = speedOf(result.bytes, result.ms);
    return result;
}

void Measurement::timeInto(RunResult& result, const std::string& path, std::uint64_t listedSize,
                           std::size_t strideBlocks, RunListener& listener)
{
    FileTiming timing;
    if (sampleCurves) {
        result.curves.push_back(FileCurve{path, result.bytes, {}});
        CurveTarget target{result.curves.back(), result.curves.size() - 1, strideBlocks, listener};
        result.ms += timeFile(path, listedSize, &timing, &target);
    } else {
        result.ms += timeFile(path, listedSize, &timing, nullptr);
    }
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
