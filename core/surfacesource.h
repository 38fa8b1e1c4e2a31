// Where a window's surface scan reads: the medium under a path, the clock that times its
// reads, and the files of its volume. The platform gives the real ones; tests, fakes.
#pragma once

#include "drivetest.h"
#include "filetest.h"
#include "interfaces.h"
#include "stored.h"
#include "surfacescan.h"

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
};

// A finished surface scan of the medium in drive as a result to keep, stamped by program,
// with its volume and, where memory served the medium, that caveat. Nothing for a scan
// cut short.
std::optional<StoredResult> keptSurfaceScan(const SurfaceResult& result, const FilesAtRisk& risk,
                                            const DriveIdentity& drive, const std::string& volume,
                                            const std::optional<MemoryMedium>& memory, Program program);

} // namespace kalderyn::core
