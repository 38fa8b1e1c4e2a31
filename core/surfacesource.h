// Where a window's surface scan reads: the medium under a path, the clock that times its
// reads, and the files of its volume. The platform gives the real ones; tests, fakes.
#pragma once

#include "drivetest.h"
#include "filetest.h"
#include "interfaces.h"
#include "stored.h"
#include "surfacescan.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace kalderyn::core {

struct SurfaceMedium {
    std::unique_ptr<BlockReader> reader;
    std::string device;                 // the node read, or whose volume's files are read
    std::string volume;                 // its mount point; empty when it is not mounted
    std::string deviceRefused;          // the system's message when the files are read instead
    DriveIdentity drive;                // the drive that holds the medium, as the drive tests name it
    std::optional<MemoryMedium> memory; // what serves the medium from memory, when the kernel does
};

class SurfaceSource {
public:
    virtual ~SurfaceSource() = default;
    // The medium under path (a mounted volume or a device node), never opened for writing.
    // Throws IoError when it cannot be read, RunStopped at a stop request.
    virtual SurfaceMedium open(const std::string& path, std::stop_token stop) = 0;
    // The clock that times the reads of what open() gave.
    virtual TickClock& clock() = 0;
    // Every file of the volume mounted at volume and where its bytes lie; RunStopped at a
    // stop request.
    virtual std::vector<PlacedFile> placedFiles(const std::string& volume, std::stop_token stop) = 0;
    // The text of the map file at path; none when nothing is there. Only a regular file is
    // read (a FIFO would hold the scan before it begins): anything else gives an empty
    // text, which is no map.
    virtual std::optional<std::string> mapFile(const std::string& path) = 0;
};

// A map file that is not a map of the medium: the scan does not begin, and the file is
// left as it is. what() is the French text.
class MapRefused : public std::runtime_error {
public:
    MapRefused(MapError::Reason reason, std::uint64_t mediumBytes, std::string path);
    // Why the map is refused, in language.
    std::string text(Language language) const;
    const std::string& path() const { return m_path; }

private:
    MapError::Reason m_reason;
    std::uint64_t m_mediumBytes;
    std::string m_path;
};

// Where a scan of the medium that reader reads begins, with the map file at mapPath: a
// new scan when mapPath is empty or nothing is there (the scan then writes it), else one
// that goes on from it, and resumed is set. Throws MapRefused when the file is not a map
// of this medium.
SurfaceResult surfaceBeginning(SurfaceSource& source, const BlockReader& reader, const std::string& mapPath,
                               const SurfaceOptions& options, bool& resumed);

// Said when a scan goes on from the map at mapPath: how much of the medium it had done.
std::string surfaceResumedText(const SurfaceResult& result, const std::string& mapPath, Language language,
                               char decimalSeparator);

// Writes a scan's map file as the scan goes, through write: the safe writer, which leaves
// the last map whole when a write fails or the program is killed.
class SurfaceMapSaver {
public:
    // Writes content to path: empty, or the French text of the failure.
    using Write = std::function<std::string(const std::string& path, const std::string& content)>;
    SurfaceMapSaver(std::string path, Write write) : m_path(std::move(path)), m_write(std::move(write)) {}
    // Writes the map of result (none when no path was given); true when the failure is not
    // the last write's (a first failure, another one, or a write that worked after one).
    bool save(const SurfaceResult& result);
    // The last write's failure; empty when it worked.
    const std::string& failure() const { return m_failure; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    Write m_write;
    std::string m_failure;
};

// A finished surface scan of the medium in drive as a result to keep, stamped by program,
// with its volume and, where memory served the medium, that caveat. Nothing for a scan
// cut short.
std::optional<StoredResult> keptSurfaceScan(const SurfaceResult& result, const FilesAtRisk& risk,
                                            const DriveIdentity& drive, const std::string& volume,
                                            const std::optional<MemoryMedium>& memory, Program program);

} // namespace kalderyn::core
