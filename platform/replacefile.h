// Replacing a user's file whole: the settings file, and the files the user names for
// output (a read curve). One set of rules for both, since the program may run as root
// on a user's files. POSIX only.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kalderyn::platform {

// Why a file was not replaced; the file is then as it was, and nothing is left beside it.
struct ReplaceFailure {
    enum Kind {
        System,       // a system call failed: error holds its errno (ENOSPC, EIO, EACCES...)
        Link,         // a link to a regular file of another owner than the link's
        DanglingLink, // a link that leads to nothing
        Descriptor,   // a link in /proc (/proc/self/fd/1, /dev/stdout): an open file of
                      // this program, which replacing would take from under it
        Folder,       // a folder in the file's place, or at the end of a link
        NotRegular,   // a FIFO, a socket, a device in the file's place, or at the end of a link
        ReadOnly,     // the file's mode has no write bit (refused even to root), or this
                      // user may not write it
        TooLarge,     // the old file passes the limit given, or the maker refused
    };
    Kind kind = System;
    int error = 0;
};

// What replaceFile does with the old file and what it writes.
struct Replacement {
    // The old file is read whole and given to make when this is set, and a file larger
    // than it (or one that cannot be read) is not replaced; when not set the old file's
    // bytes are not read at all.
    std::optional<std::size_t> readOldUpTo;
    // The new content, from the old one's bytes (empty when there was no file or
    // readOldUpTo is not set); nothing refuses the write (TooLarge).
    std::function<std::optional<std::string>(const std::string& old)> make;
    // Instead of make: the new content given piece by piece to put, for a content too
    // large to hold whole. It may be called again from the start when the first way of
    // writing cannot be had; what it throws leaves the old file as it was.
    std::function<void(const std::function<void(std::string_view piece)>& put)> stream;
};

// Replaces the file name in the open folder folderFd, whose path is folderPath (the path
// is needed to follow a link in the file's place). The new content is written beside
// the file (beside a link's target) to a file with no name, or where the file system
// cannot make one to a temporary ".<name>.kalderyn-XXXXXX" held locked while written;
// every write is checked and the data flushed to the disk before it is renamed over the
// old file. Temporaries that a killed write left are removed at the next write.
// - An existing file keeps its owner, group and mode. A new one is made with mode
//   0666 less the umask; when root makes it in a folder that is not root's, it takes
//   that folder's owner and group.
// - A link in the file's place is written through only when it leads to an existing
//   regular file with the link's own owner (the link stays); nothing is made for a
//   link to nothing.
// Returns nothing when the file was replaced.
std::optional<ReplaceFailure> replaceFile(int folderFd, const std::string& folderPath, const std::string& name,
                                          const Replacement& replacement);

// The folder of path ("." when it has no slash, "/" for a file at the root) and the
// name after its last slash.
std::string folderOf(const std::string& path);
std::string nameOf(const std::string& path);

} // namespace kalderyn::platform
