/*
 * Gathers what a surface scan needs from a volume: a reader with its drive's identity, the placed
 * files, and the text of a map file. The calls that may hang on the volume go through offThread
 * with the caller's stop token; mapFile runs directly on the calling thread.
 */
#include "surfacesource.h"

#include "offthread.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace kalderyn::platform {

core::SurfaceMedium MediumSurfaceSource::open(const std::string& path, std::stop_token stop)
{
    // The path is captured by value because the thread may outlive this call.
    const MediumSource source = offThread<MediumSource>([path] { return mediumOf(path); }, stop, m_lookupLimit, path);
    // Only the lookup has a time limit; opening ends by its answer or by a stop.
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

std::optional<std::string> MediumSurfaceSource::mapFile(const std::string& path)
{
    // A path that cannot be examined gives nullopt, whereas an existing non-regular file gives an
    // empty text without being opened.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    std::string text;
    if (S_ISREG(st.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
}

} // namespace kalderyn::platform
