#include "surfacesource.h"

namespace kalderyn::core {

std::optional<StoredResult> keptSurfaceScan(const SurfaceResult& result, const FilesAtRisk& risk,
                                            const DriveIdentity& drive, const std::string& volume,
                                            const std::optional<MemoryMedium>& memory, Program program)
{
    std::optional<StoredResult> stored = storedSurfaceOf(result, risk, drive);
    if (!stored)
        return std::nullopt;
    stampKept(*stored, program);
    stored->mountPoint = volume;
    if (memory) {
        // Read from memory, not from the drive: said with the result, as a drive test's.
        Caveat caveat;
        caveat.kind = Caveat::MemoryMedium;
        caveat.backing = memory->backing;
        caveat.path = memory->file;
        stored->caveats.push_back(caveat);
    }
    return stored;
}

} // namespace kalderyn::core
