#include "surfacesource.h"

#include "offthread.h"

namespace kalderyn::platform {

core::SurfaceMedium MediumSurfaceSource::open(const std::string& path, std::stop_token stop)
{
    const MediumSource source = offThread<MediumSource>([path] { return mediumOf(path); }, stop, m_lookupLimit, path);
    OpenedMedium medium = offThread<OpenedMedium>([source, stop] { return openMedium(source, true, stop); }, stop,
                                                  std::nullopt, source.volume.empty() ? source.device : source.volume);
    core::SurfaceMedium opened;
    opened.reader = std::move(medium.reader);
    opened.device = source.device;
    opened.volume = source.volume;
    opened.deviceRefused = medium.deviceRefused;
    opened.drive = identifyDrive(source.id);
    opened.drive.device = source.device;
    opened.memory = medium.memory;
    return opened;
}

std::vector<core::PlacedFile> MediumSurfaceSource::placedFiles(const std::string& volume, std::stop_token stop)
{
    // The walk goes on by itself after a stop, and its answer is dropped.
    return offThread<std::vector<core::PlacedFile>>([volume] { return placedFilesOf(volume); }, stop, std::nullopt,
                                                    volume);
}

} // namespace kalderyn::platform
