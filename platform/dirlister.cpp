#include "dirlister.h"

#include "filereader.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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

// Where a volume keeps the DOS "hidden" and "system" attributes of its entries.
struct DosAttributes {
    enum class Source { None, FatIoctl, Xattr };
    Source source = Source::None;
    std::string folder;        // with its separator, for the extended attributes
    bool xattrAnswered = true; // false once the volume has said it keeps none

    static constexpr long MsdosMagic = 0x4d44;     // vfat, msdos
    static constexpr long Ntfs3Magic = 0x7366746e; // the kernel's ntfs3
    static constexpr long NtfsMagic = 0x5346544e;  // the older kernel ntfs
    static constexpr long FuseMagic = 0x65735546;  // ntfs-3g is a FUSE file system

    DosAttributes(int folderFd, std::string folderPath) : folder(std::move(folderPath))
    {
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        struct statfs fs {};
        if (::fstatfs(folderFd, &fs) != 0)
            return;
        if (fs.f_type == MsdosMagic)
            source = Source::FatIoctl;
        else if (fs.f_type == Ntfs3Magic || fs.f_type == NtfsMagic || fs.f_type == FuseMagic)
            source = Source::Xattr;
    }

    // faHidden and faSysFile as the volume keeps them for the entry, 0 when it keeps none.
    std::uint32_t of(int folderFd, const std::string& name)
    {
        std::uint32_t dos = 0;
        if (source == Source::FatIoctl) {
            const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0)
                return 0;
            __u32 attributes = 0;
            if (::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0)
                dos = attributes;
            ::close(fd);
        } else if (source == Source::Xattr && xattrAnswered) {
            // ntfs-3g and ntfs3 give the attribute word as 4 little-endian bytes; ntfs3's
            // dos_attrib is its low byte alone.
            const std::string path = folder + name;
            unsigned char value[4] = {};
            ssize_t size = ::lgetxattr(path.c_str(), "system.ntfs_attrib", value, sizeof value);
            if (size < 0 && (errno == ENODATA || errno == ERANGE))
                size = ::lgetxattr(path.c_str(), "system.dos_attrib", value, sizeof value);
            if (size < 0 && (errno == ENOTSUP || errno == ENOSYS))
                xattrAnswered = false; // another FUSE file system: ask no more in this folder
            if (size > 0)
                dos = value[0];
        }
        return (dos & ATTR_HIDDEN ? core::faHidden : 0u) | (dos & ATTR_SYS ? core::faSysFile : 0u);
    }
};

// Builds the entry for name in the folder open as folderFd, whose device is folderDev.
// False when the entry has vanished since it was listed (or never existed).
bool describe(int folderFd, dev_t folderDev, const std::string& name, unsigned char dirType, core::DirEntry& entry,
              DosAttributes& dos)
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
    // On volumes that keep DOS attributes, "hidden" and "system" are also what they say.
    if ((entry.attr & (core::faDirectory | core::faArchive)) && !(entry.attr & core::faReparsePoint) &&
        !isDotOrDotDot(name))
        entry.attr |= dos.of(folderFd, name);
    return true;
}

} // namespace

namespace {

// The folder an open descriptor names, as an absolute path; empty when unknown.
std::string pathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::string path(4096, '\0');
    const ssize_t n = ::readlink(link, path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size() || path[0] != '/')
        return {};
    path.resize(static_cast<std::size_t>(n));
    return path;
}

// An entry with another volume mounted on it, described without touching that volume.
void describeMountPoint(const std::string& name, core::DirEntry& entry)
{
    entry.name = name;
    entry.size = 0;
    entry.attr = core::faDirectory | core::faReparsePoint;
    if (!name.empty() && name.front() == '.')
        entry.attr |= core::faHidden;
}

// The whole folder when wholeFolder, else the one entry of that name.
std::vector<core::DirEntry> listIn(const std::string& mask, bool wholeFolder, MountPoints& mounts)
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

    DosAttributes dos(handle.fd(), folder);
    if (!wholeFolder) {
        // The entry asked for is examined, wherever it lies.
        core::DirEntry entry;
        if (describe(handle.fd(), folderStat.st_dev, last, DT_UNKNOWN, entry, dos))
            entries.push_back(std::move(entry));
        return entries;
    }
    // Only a folder that holds a mount point costs a look at each name.
    std::string where = pathOf(handle.fd());
    if (!mounts.holdsMountPoint(where))
        where.clear();

    DIR* dir = handle.stream();
    if (!dir)
        return entries;
    for (;;) {
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (!d)
            break; // end of the folder, or a read error: what was listed stands
        core::DirEntry entry;
        if ((d->d_type == DT_DIR || d->d_type == DT_UNKNOWN) && !where.empty() &&
            mounts.isMountPoint(where, d->d_name, major(folderStat.st_dev), minor(folderStat.st_dev))) {
            describeMountPoint(d->d_name, entry);
            entries.push_back(std::move(entry));
        } else if (describe(handle.fd(), folderStat.st_dev, d->d_name, d->d_type, entry, dos)) {
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

} // namespace

PosixDirectoryLister::PosixDirectoryLister() : m_mounts(std::make_shared<MountPoints>()) {}

std::vector<core::DirEntry> PosixDirectoryLister::list(const std::string& mask)
{
    const std::size_t slash = mask.rfind('/');
    return listIn(mask, mask.substr(slash == std::string::npos ? 0 : slash + 1) == listAll, *m_mounts);
}

std::vector<core::DirEntry> PosixDirectoryLister::lookUp(const std::string& path)
{
    return listIn(path, false, *m_mounts);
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
    // A folder that opens but whose listing fails (EIO from a failing disk) would
    // otherwise list as an empty one: its first entries are read here.
    errno = 0;
    const bool listed = ::readdir(dir) != nullptr || errno == 0;
    const int error = errno;
    ::closedir(dir);
    if (!listed)
        return error == EACCES ? std::string(FolderAccessDeniedText) : ioErrorText(error);
    return {};
}

} // namespace kalderyn::platform
