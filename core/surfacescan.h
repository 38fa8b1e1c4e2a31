// The surface scan: every block of the medium read once, in increasing order, timed;
// past errors, then back to narrow each failed area down to the block and retry it. Its
// result says which places could not be read, which were slow, and the verdict; its
// progress is kept as a GNU ddrescue map, from which a cut scan goes on.
#pragma once

#include "ddrescuemap.h"
#include "drivescan.h"
#include "drivetest.h"
#include "interfaces.h"

#include <array>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace kalderyn::core {

enum class SurfaceVerdict {
    good,    // every block read, nothing slow
    worn,    // every block read, some places slow or read only when tried again
    damaged, // some blocks unreadable
};

// The time a read took, in the ranges users of such tools know, and the blocks that
// could not be read.
enum class SurfaceBucket { under5ms, under20ms, under50ms, under200ms, under600ms, from600ms, unreadable };
inline constexpr std::size_t SurfaceBucketCount = 7;

struct BucketCount {
    std::uint64_t reads = 0; // reads that took that time; for unreadable, blocks
    std::uint64_t bytes = 0;
    bool operator==(const BucketCount&) const = default;
};
using SurfaceBuckets = std::array<BucketCount, SurfaceBucketCount>;

// The bucket of a read that took ns.
SurfaceBucket bucketOf(std::uint64_t ns);

// The medium is summed up in at most this many areas: the result keeps, for each, what
// its reads found, not every read, so that a scan's memory stays the same whatever the
// size of the medium.
inline constexpr std::size_t SurfaceMostAreas = 1200;

// What this run's reads found in one area of the medium.
struct SurfaceArea {
    std::uint64_t reads = 0;     // that succeeded and touched it
    std::uint64_t slowestNs = 0; // of those
    std::uint64_t bytes = 0;     // of the reads that succeeded and began in it: the speed across the medium
    std::uint64_t ns = 0;        // their time
    bool failed = false;         // a read that touched it failed
    bool operator==(const SurfaceArea&) const = default;
};

// The bytes of each area of a medium: whole blocks, as few areas as that leaves, at most
// SurfaceMostAreas of them.
std::uint64_t surfaceAreaBytes(std::uint64_t mediumBytes, std::uint32_t blockBytes);

// One read that succeeded.
struct SurfaceRead {
    std::uint64_t position = 0; // bytes
    std::uint64_t bytes = 0;
    std::uint64_t ns = 0;
    // It began where the read before it ended: no jump of the head in its time. Only such
    // reads are judged slow (a jump costs a seek, which is no sign of wear).
    bool followed = false;
};

struct SurfaceOptions {
    std::uint64_t chunkBytes = 64 * 1024; // per read: enough to keep a drive at full speed
    int retries = 1;                      // of each unreadable block, after the narrowing
    std::uint64_t firstSkipBytes = 64 * 1024;
    std::uint64_t largestSkipBytes = 0; // 0: a hundredth of the medium, at least 1 MiB
    // A read is slow when it takes at least this and this many times the median of the
    // reads around it: a drive's slower inner tracks and its spin-up never count.
    std::uint64_t slowNs = 50'000'000;
    double slowFactor = 4.0;
    // A first read this much slower than those after it counts as the drive spinning up.
    std::uint64_t spinUpThresholdNs = 100'000'000;
    std::uint64_t saveEveryNs = 5'000'000'000; // how often the map is handed to be saved
};

// The phases of the scan, as ddrescue names them in its map's status line.
enum class SurfacePhase { reading, narrowing, retrying, finished };

struct SurfaceProgress {
    SurfacePhase phase = SurfacePhase::reading;
    std::uint64_t position = 0;        // where the last read began
    std::uint64_t doneBytes = 0;       // of the readable places: read, or failed for good
    std::uint64_t readableBytes = 0;   // the places the scan reads
    std::uint64_t unreadableBytes = 0; // failed so far
    std::uint64_t elapsedNs = 0;
    SurfaceBuckets buckets{}; // the reads so far by their time (those of a run gone on from too); not the unreadable
};

// The result, also while the scan goes on (the map then holds what is left to do).
struct SurfaceResult {
    ReadPath path = ReadPath::device;
    std::uint64_t mediumBytes = 0;
    std::uint64_t readableBytes = 0; // the places the scan reads: the whole medium on the device path
    std::uint32_t blockBytes = 0;
    std::uint64_t chunkBytes = 0;
    RescueMap map;
    // This run's reads, summed up area by area across the medium (areaBytes each).
    std::uint64_t areaBytes = 0;
    std::vector<SurfaceArea> areas;
    // This run's time, from its first read to its end, and the bytes it read: the rate it
    // read at. Its reads that succeeded, by their time; the slow ones and the spin-up
    // found so far.
    std::uint64_t runNs = 0;
    std::uint64_t runBytes = 0;
    std::uint64_t runReads = 0;
    SurfaceBuckets runBuckets{};
    std::vector<MediumRange> runSlow;
    std::optional<std::uint64_t> runSpinUpNs;

    // Derived by summarise(): in increasing position, apart from each other.
    SurfaceBuckets buckets{};
    std::vector<MediumRange> unreadable;
    std::vector<MediumRange> slow;
    std::vector<MediumRange> recovered; // blocks that failed, then were read when tried again
    std::optional<std::uint64_t> spinUpNs;
    bool cut = false;
    std::optional<SurfaceVerdict> verdict; // none for a cut scan

    // What a run that this one goes on from had found: its reads are not in the run's figures.
    SurfaceBuckets earlierBuckets{};
    std::vector<MediumRange> earlierSlow;
    std::vector<MediumRange> earlierRecovered;
    std::optional<std::uint64_t> earlierSpinUpNs;
    // The system's message of the first read that failed, and where.
    std::optional<ReadFailure> firstError;
    // The medium going away, when it ended the scan (cut is then true).
    std::optional<ReadFailure> endedBy;
};

// What a scan shows while it goes on; called on the scan's own thread, so quick.
class SurfaceListener {
public:
    virtual ~SurfaceListener() = default;
    virtual void progress(const SurfaceProgress& /*progress*/) {}
    // One read ended: read when it succeeded; failed ones cover range with no time.
    virtual void readEnded(const MediumRange& /*range*/, std::optional<std::uint64_t> /*ns*/) {}
    // What the reads of the area index (of result.areas) found, after one that touched it.
    virtual void areaRead(std::size_t /*index*/, const SurfaceArea& /*area*/) {}
    // Every saveEveryNs, and once at the end: the result so far (summarised), to keep
    // its map where a crash or a kill leaves the last one whole.
    virtual void saveDue(const SurfaceResult& /*result*/) {}
};

// A new scan of the medium that reader reads.
SurfaceResult newSurface(const BlockReader& reader, const SurfaceOptions& options = {});

// Runs the scan from where result stands (new, or read back from a map) to its end or
// to a stop request, checked before each read; result then is marked cut and keeps its
// map. Never writes to the medium.
void runSurfaceScan(BlockReader& reader, TickClock& clock, SurfaceResult& result, const SurfaceOptions& options = {},
                    std::stop_token stop = {}, SurfaceListener* listener = nullptr);

// Derives the buckets, the areas, the spin-up and the verdict from the map and the run's
// figures.
void summarise(SurfaceResult& result, const SurfaceOptions& options = {});

// The map file of a result: ddrescue's own format, with the buckets and the slow and
// recovered areas in comment lines, which ddrescue ignores.
std::string surfaceMapfile(const SurfaceResult& result);

// A file of the volume and where its bytes lie on the device.
struct PlacedFile {
    std::string path;
    std::vector<FileExtent> extents;
};

// A file's bytes on a place that reads badly.
struct FileShare {
    std::string path;
    std::uint64_t bytes = 0;
    bool operator==(const FileShare&) const = default;
};

// A place that reads badly and what lies there: the files, and the bytes that no file
// holds (the file system's own structures, or free space).
struct AreaFiles {
    MediumRange area;
    std::vector<FileShare> files; // in the order of their bytes on the medium
    std::uint64_t structureBytes = 0;
};

// A file with bytes on places that read badly, named once.
struct FileAtRisk {
    std::string path;
    std::uint64_t unreadableBytes = 0;
    std::uint64_t slowBytes = 0;
    std::uint64_t bytes() const { return unreadableBytes + slowBytes; }
};

struct FilesAtRisk {
    std::vector<AreaFiles> unreadable; // one for each unreadable area of the result, in its order
    std::vector<AreaFiles> slow;       // one for each slow area
    std::vector<FileAtRisk> files;     // by their first bad byte on the medium
};

// The files whose bytes lie on the result's unreadable and slow areas. A file's bytes
// run to its last whole block on the medium (blockBytes), so that the rest of its last
// block is not counted as the file system's.
FilesAtRisk filesAtRisk(const SurfaceResult& result, const std::vector<PlacedFile>& files);

// A scan that goes on from a map file's text (one written by surfaceMapfile or by
// ddrescue) on the medium of reader. Throws MapError when it is not a map of that medium.
SurfaceResult surfaceFromMapfile(std::string_view text, const BlockReader& reader, const SurfaceOptions& options = {});

} // namespace kalderyn::core
