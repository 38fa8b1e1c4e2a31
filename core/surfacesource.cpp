/*
 * Ties a surface scan to what outlasts it: its map file and its stored result. surfaceBeginning
 * goes on from the map's text when the source gives one, and otherwise starts a new scan.
 * SurfaceMapSaver writes the map of each result handed to it, and keptSurfaceScan turns a result
 * into a record. A map that cannot be used surfaces as MapRefused, which can word its reason in a
 * chosen language.
 */
#include "surfacesource.h"

#include "surfacereport.h"

#include <cstdio>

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

namespace {

std::string refusedText(MapError::Reason reason, std::uint64_t mediumBytes, const std::string& path, Language language)
{
    return reason == MapError::otherSize
               ? say(texts::SurfaceMapOtherSize, language, {std::to_string(mediumBytes), path})
               : say(texts::SurfaceNotAMap, language, {path});
}

} // namespace

// what() is fixed in French here, while the kept parts let text() word it again. The base is built
// before the members, so path is read before it is moved from.
MapRefused::MapRefused(MapError::Reason reason, std::uint64_t mediumBytes, std::string path)
    : std::runtime_error(refusedText(reason, mediumBytes, path, French)), m_reason(reason), m_mediumBytes(mediumBytes),
      m_path(std::move(path))
{
}

std::string MapRefused::text(Language language) const
{
    return refusedText(m_reason, m_mediumBytes, m_path, language);
}

SurfaceResult surfaceBeginning(SurfaceSource& source, const BlockReader& reader, const std::string& mapPath,
                               const SurfaceOptions& options, bool& resumed)
{
    resumed = false;
    // An empty path never reaches the source. A map file that is present but empty still goes to
    // the parser.
    const std::optional<std::string> text = mapPath.empty() ? std::nullopt : source.mapFile(mapPath);
    if (!text)
        return newSurface(reader, options);
    try {
        SurfaceResult result = surfaceFromMapfile(*text, reader, options);
        // Set only once the map has been parsed, so it stays false when the map is refused.
        resumed = true;
        return result;
    } catch (const MapError& error) {
        throw MapRefused(error.reason(), reader.mediumBytes(), mapPath);
    }
}

std::string surfaceResumedText(const SurfaceResult& result, const std::string& mapPath, Language language,
                               char decimalSeparator)
{
    char done[32];
    std::snprintf(done, sizeof done, "%.1f", surfaceDonePercent(result));
    // With ',' as separator, 37.46 becomes "37.5", then "37,5".
    for (char* c = done; *c; ++c)
        if (*c == '.')
            *c = decimalSeparator;
    return say(texts::SurfaceMapResumed, language, {mapPath, done});
}

bool SurfaceMapSaver::save(const SurfaceResult& result)
{
    if (m_path.empty())
        return false;
    std::string failure = m_write(m_path, surfaceMapfile(result));
    // Compared before the move replaces the last text. Starting from an empty one, writes giving
    // "full", "full" and "" return true, false, true: a repeated failure is reported once.
    const bool changed = failure != m_failure;
    m_failure = std::move(failure);
    return changed;
}

} // namespace kalderyn::core
