// The drive's own tests and their results: a transfer-rate scan across the medium, the
// access time, the spin-up, and the drive's name. Plain values, so that they can be shown,
// written as JSON and stored as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kalderyn::core {

// What the medium in the drive is, where the drive says so.
enum class MediumKind { unknown, cd, dvd, bd };

// The drive as the system names it. Fields the system does not give stay empty.
struct DriveIdentity {
    std::string device; // the device node read, "/dev/sr0"
    std::string vendor;
    std::string model;
    std::string revision; // firmware
    std::string bus;      // "usb", "ata", "scsi", "nvme", "mmc", ...
    std::optional<bool> removable;
    bool optical = false;
    MediumKind medium = MediumKind::unknown;
};

// How the medium was read: the device node itself, or the volume's own files in device
// order where the device could not be opened (the curve then covers only the places
// that files hold).
enum class ReadPath { device, files };

enum class ScanMode { quick, full };

// How the rate changes across the medium.
enum class RatePattern {
    unknown, // too few points, or none fits
    cav,     // constant angular velocity: the rate grows with the radius
    clv,     // constant linear velocity: flat
    zoned,   // steps
};

// The read of the medium that failed and ended a test: the system's message, what was
// being read (the device, or on the file path the file that holds the place), and where.
struct ReadFailure {
    std::string text; // the system's message, as the platform gives it
    std::string path;
    std::uint64_t position = 0; // bytes from the medium's start where the failed read began
};

// One zone of the scan: bytes read from position on the medium (after the untimed read
// that brought the head there) and the time they took.
struct ScanPoint {
    std::uint64_t position = 0; // bytes from the medium's start where the timed bytes start
    std::uint64_t bytes = 0;
    std::uint64_t ns = 0;
    // Bytes per ms ("Ko/s"); 0 when no time passed.
    double speed() const { return ns == 0 ? 0.0 : static_cast<double>(bytes) * 1e6 / static_cast<double>(ns); }
};

// Start, end, average, lowest and highest speed, in bytes per ms (Ko/s). The start and the
// end are over the first and the last twentieth of the points; the lowest and the highest
// over bands of neighbouring points, each a twentieth of them and 100 ms of reading at
// least, so that one zone served at once from a buffer or a throttle's burst stands for
// neither.
struct ScanFigures {
    double start = 0;
    double end = 0;
    double average = 0; // all timed bytes over all their time
    double lowest = 0;
    double highest = 0;
};

struct ScanResult {
    ReadPath path = ReadPath::device;
    ScanMode mode = ScanMode::quick;
    std::uint64_t mediumBytes = 0;         // the whole medium, bytes
    std::uint64_t coveredBytes = 0;        // the bytes the scan could reach (all of them on the device path)
    std::uint32_t blockBytes = 0;          // the medium's logical block
    std::vector<ScanPoint> points;         // in increasing position
    std::optional<std::uint64_t> spinUpNs; // the wait of the first read beyond an ordinary one
    ScanFigures figures;
    RatePattern pattern = RatePattern::unknown;
    double fit = 0;   // how well the pattern fits, 0 to 1 (1: exactly)
    bool cut = false; // stopped before the last zone: the figures cover only the zones read
    // The read that failed, when one ended the scan (cut is then true): the points are
    // the zones read whole before it.
    std::optional<ReadFailure> readError;
    // On the file path: zones passed over because the file holding them was gone (deleted,
    // replaced, its volume unmounted) when it was read; the first such file.
    std::size_t passedOver = 0;
    std::string goneFile;
};

// One timed read of the access test: one block at to, right after a read at from.
struct AccessSample {
    std::uint64_t from = 0; // bytes
    std::uint64_t to = 0;   // bytes
    std::uint64_t ns = 0;
};

// Averages, lowest and highest of some timed reads, ns; all 0 when there is none.
struct AccessFigures {
    std::uint64_t average = 0;
    std::uint64_t lowest = 0;
    std::uint64_t highest = 0;
    std::size_t reads = 0;
};

struct AccessResult {
    ReadPath path = ReadPath::device;
    std::uint64_t mediumBytes = 0;
    std::uint32_t blockBytes = 0;
    std::vector<AccessSample> random;      // random places across the medium
    std::vector<AccessSample> thirdStroke; // back and forth a third of the medium apart
    std::vector<AccessSample> fullStroke;  // back and forth between the first and last places
    AccessFigures randomFigures;
    AccessFigures thirdStrokeFigures;
    AccessFigures fullStrokeFigures;
    bool cut = false; // stopped before the last read
    // The read that failed, when one ended the test (cut is then true).
    std::optional<ReadFailure> readError;
    // On the file path: reads passed over because their file was gone; the first such file.
    std::size_t passedOver = 0;
    std::string goneFile;
};

// What makes the kernel serve a medium's reads from memory instead of from a drive: the
// figures of such a medium are the memory's.
enum class MemoryBacking {
    loopCached,  // a loop device over a file without direct I/O: its reads go through the file's page cache
    loopOnTmpfs, // a loop device over a file that lies on tmpfs
    loopOnRamfs, // a loop device over a file that lies on ramfs
    loopSparse,  // a loop device over a file mostly of holes: they are read as zeros, never from a disk
    ramDisk,     // a RAM disk (brd, /dev/ramN)
    zram,        // a compressed RAM disk (zram)
};

struct MemoryMedium {
    MemoryBacking backing = MemoryBacking::loopCached;
    std::string file; // a loop device's backing file as the kernel names it; empty for the others
};

// One run of the drive's tests: what was asked, the drive found and what was measured.
struct DriveTestReport {
    std::string path;                   // as given: a mounted volume or a device node
    std::string device;                 // the node read, or whose volume's files were read
    std::string volume;                 // its mount point; empty when none
    std::string deviceRefused;          // the system's message when the files were read instead
    std::uint64_t mediumBytes = 0;      // the whole medium, known once it is open; 0 before
    std::optional<MemoryMedium> memory; // set when the kernel serves the medium from memory
    DriveIdentity drive;
    std::optional<ScanResult> scan;
    std::optional<AccessResult> access;
    std::string startedUtc;   // when the tests began, "2026-12-15T13:35:32Z"; empty when unknown
    std::uint64_t tookNs = 0; // how long the tests took, by the tests' clock; 0 before they end
};

// The read error that ended a test of the report, the scan's first; null when none did.
const ReadFailure* readErrorOf(const DriveTestReport& report);

// Rates of one times a DVD's and a BD's speed, bytes per second. The program's own X
// stays the CD one: Ko/s over 150.
inline constexpr double DvdRate = 1'385'000.0;
inline constexpr double BdRate = 4'495'000.0;

// The program's X (Ko/s over 150) of a speed in bytes per ms.
double cdFactor(double bytesPerMs);
// The factor in the medium's own X for a DVD or a BD; empty for other media.
std::optional<double> mediumFactor(double bytesPerMs, MediumKind medium);

} // namespace kalderyn::core
