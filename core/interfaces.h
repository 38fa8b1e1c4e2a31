// What the core needs of the world: a directory listing, file reading, a
// millisecond tick (with the nanoseconds it comes from) and somewhere to report
// progress. The platform layer implements them; the tests use fakes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kalderyn::core {

// Attribute word of a directory entry.
enum Attribute : std::uint32_t {
    faReadOnly = 1,
    faHidden = 2,
    faSysFile = 4,
    faDirectory = 16,
    faArchive = 32,
    faReparsePoint = 1024, // a link, or the root of another mounted volume
};

// Every search in the program lets every kind of entry through.
inline constexpr std::uint32_t faAnyFile = 63;

struct DirEntry {
    std::string name;       // without folder; exact bytes
    std::uint64_t size = 0; // bytes
    std::uint32_t attr = 0; // Attribute bits
};

// Lists the entries named by a search mask: "<folder>/*.*" lists the whole folder,
// "." and ".." included when the system gives them; any other last component names
// exactly that entry. A folder that cannot be listed yields no entries.
class DirectoryLister {
public:
    virtual ~DirectoryLister() = default;
    virtual std::vector<DirEntry> list(const std::string& mask) = 0;
    // The one entry at path, whatever its name holds (a file named "*.*" is that file,
    // not its folder); empty when there is none.
    virtual std::vector<DirEntry> lookUp(const std::string& path) = 0;
};

// Where a run of a file's bytes lies on its volume's device.
struct FileExtent {
    std::uint64_t logical = 0;  // offset in the file, bytes
    std::uint64_t physical = 0; // offset on the device, bytes
    std::uint64_t length = 0;   // bytes
};

// One open test file. Failures throw IoError.
class OpenFile {
public:
    virtual ~OpenFile() = default;
    // Reads up to buffer.size() bytes; 0 at the end of the file.
    virtual std::size_t read(std::span<std::byte> buffer) = 0;
    virtual void close() = 0;
    // Whether the file's cached pages could be dropped when it was opened.
    virtual bool cacheDropped() const = 0;
    // Whether the system could tell if pages stayed (it hides that from a user who
    // neither owns the file nor may write it); when not, cacheDropped() says only that
    // the drop was asked.
    virtual bool cacheKnown() const { return true; }
    // Where the file's bytes lie on the device, in file order; empty where the volume
    // does not say (network, FUSE and memory volumes). Asked before the timing starts.
    virtual std::vector<FileExtent> extents() { return {}; }
};

class FileReader {
public:
    virtual ~FileReader() = default;
    // Opens a regular file for reading and drops its cached pages, so that the
    // timing that follows measures the drive. Throws IoError.
    virtual std::unique_ptr<OpenFile> open(const std::string& path) = 0;
};

// One reading of the clock. The tick is derived from the same reading as the
// nanoseconds, so a file timed by both is timed over the same two instants.
struct ClockReading {
    std::uint32_t tick = 0;  // what GetTickCount gives at that instant, ms
    std::uint64_t ns = 0;    // the monotonic clock the tick comes from, ns
    std::uint64_t cpuNs = 0; // processor time (user + system) the process has used, ns
};

// The system's millisecond counter: 32 bits, wrapping.
class TickClock {
public:
    virtual ~TickClock() = default;
    virtual std::uint32_t GetTickCount() = 0;
    virtual ClockReading reading() = 0;
    // The monotonic nanoseconds alone, as in reading(): what a sample of the read
    // curve costs, so the cheapest reading the clock has.
    virtual std::uint64_t nowNs() { return reading().ns; }
};

// One file of a run, as it was timed.
struct FileTiming {
    std::string path;
    std::uint64_t bytes = 0; // bytes actually read, never more than listedBytes
    std::uint32_t ms = 0;
    bool cacheDropped = false;
    std::uint64_t listedBytes = 0; // the size the file was listed with
    std::uint64_t ns = 0;          // the same interval as ms, from the clock the tick comes from
    std::uint64_t cpuNs = 0;       // processor time the process used meanwhile
    bool cacheKnown = true;        // whether cacheDropped could be checked (OpenFile::cacheKnown)
};

// One point of a file's read curve.
struct CurveSample {
    std::uint64_t offset = 0;            // bytes of the file read so far
    std::optional<std::uint64_t> device; // where on the device the bytes read so far end; none where unknown
    std::uint64_t ns = 0;                // since the file's clock started
};

// The read curve of one file of a run: a first sample at offset 0 and 0 ns, one every
// fixed number of blocks, and a last one after the close, at the file's whole time.
struct FileCurve {
    std::string path;
    std::uint64_t runOffset = 0; // bytes the run had read before this file
    std::vector<CurveSample> samples;
};

// Receives what a run shows while it goes on.
class RunListener {
public:
    virtual ~RunListener() = default;
    // Percentage of the run's files done, 0 to 100; repaint at once.
    virtual void progress(int percent) = 0;
    virtual void fileTimed(const FileTiming& /*timing*/) {}
    // A sample was added to the curve of the run's file number file (from 0), which
    // holds it as its last; called while the file is timed, so this must be quick.
    virtual void curveSampled(std::size_t /*file*/, const FileCurve& /*curve*/) {}
};

// "<folder>/*.*" less its last three characters: the folder with its separator.
inline std::string maskFolder(const std::string& mask)
{
    return mask.size() >= 3 ? mask.substr(0, mask.size() - 3) : std::string();
}

// The search mask of a folder: "/media/x" -> "/media/x/*.*", "/" -> "/*.*".
inline std::string folderMask(const std::string& folder)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + "*.*";
    return folder + "/*.*";
}

} // namespace kalderyn::core
