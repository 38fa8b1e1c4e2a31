// The search of a drive for one test file per size class.
#pragma once

#include "interfaces.h"

#include <cstdint>
#include <stop_token>
#include <string>

namespace kalderyn::core {

inline constexpr int AllClassesFound = 15;

// Size class 1 to 4 of a file of size bytes (compared in whole Ko), 0 for none.
int SizeClass(std::uint64_t size);

// Bit of a class in FoundMask: 1, 2, 4, 8.
inline constexpr int classBit(int sizeClass)
{
    return 1 << (sizeClass - 1);
}

// What the walk shows while it goes on.
class SearchListener {
public:
    virtual ~SearchListener() = default;
    // Entering a folder: its path (repaint at once).
    virtual void folderEntered(const std::string& folder) = 0;
    // The first file found for a class: its full path, exact bytes.
    virtual void fileTaken(int sizeClass, const std::string& path) = 0;
};

class FileSearch {
public:
    explicit FileSearch(DirectoryLister& lister);

    // A walk on a thread of its own is stopped through stop, checked before each
    // folder is listed or entered: the walk then returns, keeping what it has taken.
    void setStopToken(std::stop_token stop) { m_stop = std::move(stop); }

    // Walks the folder of mask ("<folder>/*.*") depth-first, staying on its volume,
    // taking the first listed file of each class not yet in FoundMask; hidden and
    // system files and links are never taken.
    void searchfiles(const std::string& mask, SearchListener& listener);

    int FoundMask = 0;

private:
    DirectoryLister& m_lister;
    std::stop_token m_stop;
};

} // namespace kalderyn::core
