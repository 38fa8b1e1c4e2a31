// Where a window's surface scan reads: the medium under a path, the clock that times its
// reads, and the files of its volume. The platform gives the real ones; tests, fakes.
#pragma once

#include "interfaces.h"
#include "surfacescan.h"

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace kalderyn::core {

struct SurfaceMedium {
    std::unique_ptr<BlockReader> reader;
    std::string device;        // the node read, or whose volume's files are read
    std::string volume;        // its mount point; empty when it is not mounted
    std::string deviceRefused; // the system's message when the files are read instead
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

} // namespace kalderyn::core
