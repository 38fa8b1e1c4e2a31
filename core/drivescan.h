// Running the drive's own tests: the transfer-rate scan and the access time, over a
// medium read through a BlockReader and timed by a TickClock. The arithmetic of their
// figures and of the pattern the rates follow.
#pragma once

#include "catalogue.h"
#include "drivetest.h"
#include "interfaces.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kalderyn::core {

// Bytes [offset, offset + bytes) of the medium.
struct MediumRange {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    std::uint64_t end() const { return offset + bytes; }
};

// The medium, read without any cache between the drive and the reads. Failures throw IoError.
class BlockReader {
public:
    virtual ~BlockReader() = default;
    virtual ReadPath path() const = 0;
    virtual std::uint64_t mediumBytes() const = 0;
    // Offsets and lengths of reads are multiples of it.
    virtual std::uint32_t blockBytes() const = 0;
    // The places that can be read, in increasing order, apart from each other, whole
    // blocks: the whole medium on the device path, the places files hold on the file path.
    virtual std::vector<MediumRange> readable() const = 0;
    // Reads bytes at offset, both whole blocks, inside one readable range.
    virtual void read(std::uint64_t offset, std::uint64_t bytes) = 0;
};

// What a test shows while it goes on; called on the test's own thread, so quick.
class DriveTestListener {
public:
    virtual ~DriveTestListener() = default;
    // The medium was opened: the drive and the way it is read are known.
    virtual void opened(const DriveTestReport& /*report*/) {}
    // The access test begins (after the scan, when both run): progress starts again at 0.
    virtual void accessStarted() {}
    virtual void progress(int /*percent*/) {}
    virtual void spinUp(std::optional<std::uint64_t> /*ns*/) {}
    virtual void scanPoint(const ScanPoint& /*point*/) {}
    virtual void accessRead(const AccessSample& /*sample*/) {}
};

struct DriveTestRequest {
    std::string path;
    bool scan = true;
    ScanMode mode = ScanMode::quick;
    bool access = false;
};

// Runs the tests asked on the drive under a path: the real one in the platform layer,
// fakes in the tests. Throws IoError when the medium cannot be read at all; a stop
// request ends the tests at the next zone or read, their results marked cut.
class DriveTester {
public:
    virtual ~DriveTester() = default;
    virtual DriveTestReport run(const DriveTestRequest& request, DriveTestListener& listener, std::stop_token stop) = 0;
};

struct ScanOptions {
    ScanMode mode = ScanMode::quick;
    std::size_t quickZones = 100;          // zones of a quick scan
    std::uint64_t zoneBytes = 1024 * 1024; // at most, per zone
    // Per read: large enough that the system splits it into several requests to the drive,
    // which then reads on from one to the next without waiting for the program.
    std::uint64_t chunkBytes = 512 * 1024;
    // A first read this much slower than the next counts as the drive spinning up (see
    // runScan): well past the longest seek, well short of a spin-up from rest.
    std::uint64_t spinUpThresholdNs = 500'000'000;
};

struct AccessOptions {
    std::size_t randomReads = 64;
    std::size_t strokeReads = 16; // of each stroke
    std::uint64_t seed = 1;
    // Two reads in a row are at least this far apart (or a tenth of the medium if less),
    // so that the second is never in what the drive read on after the first.
    std::uint64_t minimumJumpBytes = 8 * 1024 * 1024;
};

// Both tests below end at a read that fails as at a stop request, keeping what was read
// before it: the result is marked cut and holds the failure (readError).

// The scan: zones spread evenly over the readable places, in increasing order; the first
// bytes of a zone that does not follow the previous read are read untimed, so that the
// jump there is not timed, then the rest of the zone is timed. Before it, the first read's
// wait beyond an ordinary read is the spin-up. A stop request ends it before the next
// zone, with the result marked cut.
ScanResult runScan(BlockReader& reader, TickClock& clock, const ScanOptions& options, std::stop_token stop = {},
                   DriveTestListener* listener = nullptr);

// The access time: one block at random places, each right after a read at least a jump
// away; then back and forth a third of the medium apart, and between its ends.
AccessResult runAccess(BlockReader& reader, TickClock& clock, const AccessOptions& options, std::stop_token stop = {},
                       DriveTestListener* listener = nullptr);

// The tests asked on a medium opened for them, into report: the scan, then the access
// test. A stop request or a read error ends them where they are; a test not begun then
// is an empty result marked cut. A read error that comes before any zone or read was
// measured is thrown as the IoError it is, as when the medium cannot be read at all.
void runDriveTests(BlockReader& reader, TickClock& clock, const DriveTestRequest& request, DriveTestListener& listener,
                   std::stop_token stop, DriveTestReport& report, const ScanOptions& scanOptions = {},
                   const AccessOptions& accessOptions = {});

ScanFigures scanFigures(const std::vector<ScanPoint>& points);

// The scan as a read curve of one file named name, to be drawn as the run's curves are:
// each point its bytes over its time at its place on the medium; the untimed jumps
// between points read no byte and draw nothing.
FileCurve scanCurve(const ScanResult& result, const std::string& name);

// The scan's points as CSV: position in bytes, in Mo and in % of the medium, speed in
// Ko/s and X, one line each after a header line.
std::string scanCsv(const ScanResult& result);
AccessFigures accessFigures(const std::vector<AccessSample>& samples);

struct PatternFit {
    RatePattern pattern = RatePattern::unknown;
    double fit = 0; // 1 less the root mean square of the relative differences, 0 at worst
    double cavError = 0, clvError = 0, zonedError = 0; // those differences, each model
    std::size_t steps = 0;                             // of the zoned fit
};

// The pattern the speeds follow across the medium (positions over mediumBytes): flat,
// growing as the radius (the square of the speed growing linearly with the position), or
// in steps; the simplest that fits clearly better than the others.
PatternFit recognisePattern(const std::vector<ScanPoint>& points, std::uint64_t mediumBytes);

// "CD", "DVD", "BD", or empty.
std::string mediumName(MediumKind medium);

// The stable word of what serves a medium from memory, for the JSON document and the
// results store: "loop_cached", "loop_on_tmpfs", "loop_on_ramfs", "loop_sparse", "ram_disk", "zram".
std::string_view memoryBackingWord(MemoryBacking backing);
std::optional<MemoryBacking> memoryBackingFromWord(std::string_view word);
// The whole sentence in language, with its full stop: what serves
// the medium from memory, and that the speeds are the memory's, not a drive's. The file in
// it is as it stands: the caller makes it safe for where it is shown.
std::string memoryMediumSentence(const MemoryMedium& memory, Language language);

} // namespace kalderyn::core
