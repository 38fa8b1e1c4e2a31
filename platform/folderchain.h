// The program's own folders under the user's folders ($XDG_CONFIG_HOME, $XDG_DATA_HOME,
// the home folder), and opening them so that a link planted in the way cannot send a
// write into a folder that is not the user's. The program may run as root (sudo -E)
// on a user's files: everything it makes or writes below the user's folder must stay
// the user's. POSIX only, so kalderyn-cli can use it.
#pragma once

#include <string>

namespace kalderyn::platform {

// A descriptor closed when it goes out of scope; moves, never copies.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : m_fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : m_fd(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }

    int get() const noexcept { return m_fd; }
    bool valid() const noexcept { return m_fd >= 0; }
    int release() noexcept
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1) noexcept;

private:
    int m_fd;
};

// A folder named as a base folder and a chain of names below it. The base is the
// user's own choice (an environment variable, the home folder) and is taken as it is,
// links and all; every name of the chain is held to the link rule of openFolderChain.
struct FolderChain {
    std::string base;  // exact bytes; "/" for the root
    std::string chain; // names separated by '/', never "." or ".."; may be empty
    // base and chain joined: the path shown to the user and used to read.
    std::string path() const;
};

// The program's folder in one of the user's XDG folders: $variable/kalderyn when the
// variable holds an absolute path; otherwise (unset, empty, or relative, which the XDG
// rules say to ignore) the home folder as base and "fallbackUnderHome/kalderyn" as chain,
// so that the fall-back folder itself (~/.config, ~/.local/share) is held to the link rule.
// $HOME is cleaned as a path ("//home/./u/" is "/home/u"), "/" when unset or empty.
// Built from the environment's exact bytes, never through a text conversion.
//   programFolder("XDG_CONFIG_HOME", ".config")      the settings file's folder
//   programFolder("XDG_DATA_HOME", ".local/share")   the program's data
FolderChain programFolder(const char* variable, const std::string& fallbackUnderHome);

// Opens folder.base, then each name of folder.chain in turn with openat and O_NOFOLLOW,
// and returns a read-only descriptor (O_DIRECTORY, O_CLOEXEC) of the last folder; an
// invalid Descriptor with errno set on failure. At each name of the chain:
// - a folder is opened;
// - a link is followed only when what it leads to is a folder with the link's own owner
//   (the user's link into the user's dotfiles is followed; the user's link to root's
//   folder, or root's link to a user's folder, is refused with ELOOP);
// - anything else (a file, a FIFO) is refused with ENOTDIR;
// - a missing folder is made when create is true (mode 0777 less the umask), else
//   ENOENT; when root makes a folder in a folder that is not root's, the new folder
//   takes that folder's owner and group, so the user's tree stays the user's.
// A missing base is made the same way when create is true, with the folders above it.
// A name "." or ".." in the chain is refused with EINVAL.
// Nothing is opened by path below the base: a link swapped in while the chain is walked
// is met by the same checks.
Descriptor openFolderChain(const FolderChain& folder, bool create);

} // namespace kalderyn::platform
