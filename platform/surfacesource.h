// The surface scan window's medium: the device under a volume where the user may read
// it, else the volume's files; the monotonic clock; the volume's files and their places.
#pragma once

#include "medium.h"
#include "tickclock.h"

#include "core/surfacesource.h"

#include <chrono>

namespace kalderyn::platform {

// Looking the medium up touches its volume, which may never answer (a stopped FUSE
// daemon, a stale network mount): it is asked on a thread of its own and waited for
// lookupLimit at most, as the drive tests do. A stop request answers at once, also
// while the volume's files are walked.
class MediumSurfaceSource : public core::SurfaceSource {
public:
    explicit MediumSurfaceSource(std::chrono::milliseconds lookupLimit = MediumLookupLimit) : m_lookupLimit(lookupLimit)
    {
    }
    core::SurfaceMedium open(const std::string& path, std::stop_token stop) override;
    core::TickClock& clock() override { return m_clock; }
    std::vector<core::PlacedFile> placedFiles(const std::string& volume, std::stop_token stop) override;
    std::optional<std::string> mapFile(const std::string& path) override;

private:
    std::chrono::milliseconds m_lookupLimit;
    MonotonicTickClock m_clock;
};

} // namespace kalderyn::platform
