#include "dirlister.h"

#include "filereader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kalderyn::platform {

namespace {

constexpr std::string_view listAll = "*.*";

// Closes a descriptor or a directory stream when the listing leaves, also on an exception.
class FolderHandle {
public:
    explicit FolderHandle(int fd) : m_fd(fd) {}
    ~FolderHandle()
    {
        if (m_dir)
            ::closedir(m_dir); // also closes m_fd
        else if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    int fd() const { return m_fd; }
    DIR* stream()
    {
        if (!m_dir && m_fd >= 0)
            m_dir = ::fdopendir(m_fd);
        return m_dir;
    }

private:
    int m_fd;
    DIR* m_dir = nullptr;
};

int openFolder(const std::string& folder, bool forListing)
{
    // A lookup of one entry needs only search permission on the folder, not read permission.
    const int flags = (forListing ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;
    int fd;
    do
        fd = ::open(folder.c_str(), flags);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool isDotOrDotDot(const std::string& name)
{
    return name == "." || name == "..";
}

// Builds the entry for name in the folder open as folderFd, whose device is folderDev.
// False when the entry has vanished since it was listed (or never existed).
bool describe(int folderFd, dev_t folderDev, const std::string& name, unsigned char dirType, core::DirEntry& entry)
{
    entry.name = name;
    entry.size = 0;
    entry.attr = 0;

    struct stat st {};
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) {
            // Never a directory: the walk must not follow links. A link to a file is read through,
            // so it carries its target's size.
            entry.attr = core::faReparsePoint;
            struct stat target {};
            if (::fstatat(folderFd, name.c_str(), &target, 0) == 0 && S_ISREG(target.st_mode))
                entry.size = static_cast<std::uint64_t>(target.st_size);
        } else if (S_ISDIR(st.st_mode)) {
            // Read-only is never set on a folder: a data disc's folders are 0555 and must be walked.
            entry.attr = core::faDirectory;
            if (st.st_dev != folderDev)
                entry.attr |= core::faReparsePoint; // another volume mounted here
        } else if (S_ISREG(st.st_mode)) {
            entry.attr = core::faArchive;
            if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
                entry.attr |= core::faReadOnly;
            entry.size = static_cast<std::uint64_t>(st.st_size);
        } else {
            entry.attr = core::faSysFile; // FIFO, socket, device
        }
    } else if (errno == ENOENT) {
        return false;
    } else {
        // Listed but not examinable (a folder readable without search permission): go by the
        // type readdir gave. A folder whose volume is unknown must not be walked.
        switch (dirType) {
        case DT_DIR:
            entry.attr = core::faDirectory | core::faReparsePoint;
            break;
        case DT_LNK:
            entry.attr = core::faReparsePoint;
            break;
        case DT_REG:
            entry.attr = core::faArchive;
            break;
        default:
            entry.attr = core::faSysFile;
            break;
        }
    }

    if (!name.empty() && name.front() == '.' && !isDotOrDotDot(name))
        entry.attr |= core::faHidden;
    return true;
}

} // namespace

namespace {

// The whole folder when wholeFolder, else the one entry of that name.
std::vector<core::DirEntry> listIn(const std::string& mask, bool wholeFolder)
{
    std::vector<core::DirEntry> entries;

    const std::size_t slash = mask.rfind('/');
    const std::string last = slash == std::string::npos ? mask : mask.substr(slash + 1);
    std::string folder = slash == std::string::npos ? std::string(".") : mask.substr(0, slash + 1);

    if (!wholeFolder && last.empty())
        return entries;

    FolderHandle handle(openFolder(folder, wholeFolder));
    if (handle.fd() < 0)
        return entries; // a folder that cannot be listed lists as an empty one
    struct stat folderStat {};
    if (::fstat(handle.fd(), &folderStat) != 0)
        return entries;

    if (!wholeFolder) {
        core::DirEntry entry;
        if (describe(handle.fd(), folderStat.st_dev, last, DT_UNKNOWN, entry))
            entries.push_back(std::move(entry));
        return entries;
    }

    DIR* dir = handle.stream();
    if (!dir)
        return entries;
    for (;;) {
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (!d)
            break; // end of the folder, or a read error: what was listed stands
        core::DirEntry entry;
        if (describe(handle.fd(), folderStat.st_dev, d->d_name, d->d_type, entry))
            entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace

std::vector<core::DirEntry> PosixDirectoryLister::list(const std::string& mask)
{
    const std::size_t slash = mask.rfind('/');
    return listIn(mask, mask.substr(slash == std::string::npos ? 0 : slash + 1) == listAll);
}

std::vector<core::DirEntry> PosixDirectoryLister::lookUp(const std::string& path)
{
    return listIn(path, false);
}

} // namespace kalderyn::platform

namespace kalderyn::platform {

std::string folderProblem(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
            return PathNotFoundText;
        case ELOOP:
            return TooManyLinksText;
        case EACCES:
            return FolderAccessDeniedText;
        default:
            return ioErrorText(errno);
        }
    }
    if (!S_ISDIR(st.st_mode))
        return NotAFolderText;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return errno == EACCES ? std::string(FolderAccessDeniedText) : ioErrorText(errno);
    ::closedir(dir);
    return {};
}

} // namespace kalderyn::platform
