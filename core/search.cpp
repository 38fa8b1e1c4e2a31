#include "search.h"

namespace kalderyn::core {

int SizeClass(std::uint64_t size)
{
    const std::uint64_t ko = size / 1024;
    if (ko >= 200 && ko <= 500)
        return 1;
    if (ko >= 501 && ko <= 1024)
        return 2;
    if (ko >= 1025 && ko <= 5120)
        return 3;
    if (ko >= 5121 && ko <= 20480)
        return 4;
    return 0;
}

FileSearch::FileSearch(DirectoryLister& lister) : m_lister(lister) {}

void FileSearch::searchfiles(const std::string& mask, SearchListener& listener)
{
    if (FoundMask == AllClassesFound || m_stop.stop_requested())
        return;
    const std::string folder = maskFolder(mask);
    for (const DirEntry& entry : m_lister.list(mask)) {
        if (entry.name == "." || entry.name == "..")
            continue;
        // Only a plain folder on this volume: a link or another volume's root
        // carries more bits and is left alone.
        if (entry.attr == faDirectory) {
            if (m_stop.stop_requested())
                return;
            listener.folderEntered(folder + entry.name);
            searchfiles(folder + entry.name + "/*.*", listener);
            continue;
        }
        // Neither hidden nor system files are taken, nor a link: its target may lie
        // on another volume, and the figure would then be that volume's.
        if (entry.attr & (faSysFile | faHidden | faReparsePoint))
            continue;
        const int sizeClass = SizeClass(entry.size);
        if (sizeClass == 0 || (FoundMask & classBit(sizeClass)))
            continue;
        listener.fileTaken(sizeClass, folder + entry.name);
        FoundMask |= classBit(sizeClass);
    }
}

} // namespace kalderyn::core
