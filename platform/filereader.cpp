#include "filereader.h"

#include "core/errors.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <vector>

namespace kalderyn::platform {

std::string ioErrorText(int error)
{
    switch (error) {
    case ENOENT:
        return "Fichier introuvable";
    case ENOTDIR:
        return PathNotFoundText;
    case ELOOP: // a link loop, or a chain of links too long to follow
        return TooManyLinksText;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENXIO: // a socket, or a device with nothing behind it
    case ENODEV:
        return "Accès au fichier refusé";
    case EIO:
        return "Erreur d'entrée/sortie";
    case EMFILE:
    case ENFILE:
        return "Trop de fichiers ouverts";
    case ENAMETOOLONG:
        return "Nom de fichier incorrect";
    case ENOMEDIUM:
        return "Le périphérique n'est pas prêt";
    default:
        return "Erreur d'entrée/sortie n° " + std::to_string(error);
    }
}

namespace {

// What is shown when the path names something other than a regular file (a folder, a FIFO,
// a device): it cannot be read as a test file.
const char* const notAFileText = "Accès au fichier refusé";
const char* const notOpenText = "Fichier non ouvert";

[[noreturn]] void fail(int error, const std::string& path)
{
    throw core::IoError(ioErrorText(error), path);
}

// True when none of the file's pages is in the page cache, empty when the system will not
// say. mmap maps without reading, and mincore tells residency in the cache whether or not
// this process touched the pages, but only to a user who owns the file or may write it:
// to any other it says every page is there. So one page past the file's end, which the
// cache never holds, is mapped too: said to be there, nothing mincore says is true.
std::optional<bool> noPageResident(int fd, std::uint64_t size)
{
    if (size == 0)
        return true;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (size > std::numeric_limits<std::size_t>::max() - 2 * page)
        return false;
    const auto length = static_cast<std::size_t>(size);
    const std::size_t mapped = (length + page - 1) / page * page + page;
    void* map = ::mmap(nullptr, mapped, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED)
        return false;
    unsigned char beyond = 0;
    if (::mincore(static_cast<char*>(map) + mapped - page, page, &beyond) != 0 || (beyond & 1) != 0) {
        ::munmap(map, mapped);
        return std::nullopt;
    }

    constexpr std::size_t pagesPerStep = 16384; // bounds the vector for files of several GiB
    std::vector<unsigned char> resident(pagesPerStep);
    bool none = true;
    for (std::size_t offset = 0; none && offset < length; offset += pagesPerStep * page) {
        const std::size_t span = std::min(length - offset, pagesPerStep * page);
        if (::mincore(static_cast<char*>(map) + offset, span, resident.data()) != 0) {
            none = false;
            break;
        }
        const std::size_t pages = (span + page - 1) / page;
        none = std::none_of(resident.begin(), resident.begin() + static_cast<std::ptrdiff_t>(pages),
                            [](unsigned char r) { return (r & 1) != 0; });
    }
    ::munmap(map, mapped);
    return none;
}

class PosixOpenFile : public core::OpenFile {
public:
    PosixOpenFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    ~PosixOpenFile() override
    {
        if (m_fd >= 0)
            ::close(m_fd); // an error already on its way out must not be replaced by this one
    }
    PosixOpenFile(const PosixOpenFile&) = delete;
    PosixOpenFile& operator=(const PosixOpenFile&) = delete;

    std::size_t read(std::span<std::byte> buffer) override
    {
        if (m_fd < 0)
            throw core::IoError(notOpenText, m_path);
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
            if (n >= 0)
                return static_cast<std::size_t>(n);
            if (errno != EINTR)
                fail(errno, m_path);
        }
    }

    void close() override
    {
        if (m_fd < 0)
            throw core::IoError(notOpenText, m_path);
        const int fd = m_fd;
        m_fd = -1;
        // On Linux the descriptor is released even when close is interrupted; retrying could
        // close a descriptor opened meanwhile, and nothing was written that could be lost.
        if (::close(fd) != 0 && errno != EINTR)
            fail(errno, m_path);
    }

    bool cacheDropped() const override { return m_dropped; }
    bool cacheKnown() const override { return m_known; }
    std::vector<core::FileExtent> extents() override
    {
        return m_fd < 0 ? std::vector<core::FileExtent>{} : fileExtents(m_fd);
    }
    void setCacheDropped(bool dropped, bool known)
    {
        m_dropped = dropped;
        m_known = known;
    }

private:
    int m_fd;
    std::string m_path;
    bool m_dropped = false;
    bool m_known = true;
};

} // namespace

std::vector<core::FileExtent> fileExtents(int fd)
{
    constexpr std::size_t batch = 256; // extents asked for at once
    std::vector<std::uint64_t> storage((sizeof(fiemap) + batch * sizeof(fiemap_extent)) / sizeof(std::uint64_t) + 1);
    auto* map = reinterpret_cast<fiemap*>(storage.data());
    std::vector<core::FileExtent> extents;
    std::uint64_t start = 0;
    for (;;) {
        std::fill(storage.begin(), storage.end(), 0);
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = batch;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0)
            return {}; // not supported here (FUSE, tmpfs, network volumes)
        if (map->fm_mapped_extents == 0)
            return extents;
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& extent = map->fm_extents[i];
            // Bytes still waiting for their place, or kept apart from the volume's blocks
            // (encrypted), have no position to show.
            if (extent.fe_flags & (FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_DATA_ENCRYPTED))
                return {};
            if (extent.fe_length == 0)
                return {};
            extents.push_back(core::FileExtent{extent.fe_logical, extent.fe_physical, extent.fe_length});
            start = extent.fe_logical + extent.fe_length;
            if (extent.fe_flags & FIEMAP_EXTENT_LAST)
                return extents;
        }
    }
}

std::unique_ptr<core::OpenFile> PosixFileReader::open(const std::string& path)
{
    // Non-blocking so that a FIFO cannot hold the program before it is recognised and refused.
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        fail(errno, path);

    auto file = std::make_unique<PosixOpenFile>(fd, path); // closes fd if we throw below

    struct stat st {};
    if (::fstat(fd, &st) != 0)
        fail(errno, path);
    if (!S_ISREG(st.st_mode))
        throw core::IoError(notAFileText, path);

    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
        fail(errno, path);

    // Without this every run after the first would time the memory, not the drive. Dirty pages
    // cannot be dropped, so when some pages stay the file is flushed and dropped again; the flush
    // is not made first every time because even on a clean file it makes the drive empty its
    // write cache, which can cost several milliseconds per file. Both are best effort.
    // Where the system will not tell whether pages stayed, the drop asked is all there is
    // to say: the device's counter shows where the bytes then came from.
    const auto size = static_cast<std::uint64_t>(st.st_size);
    bool asked = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    std::optional<bool> none = noPageResident(fd, size);
    if (asked && none && !*none) {
        ::fdatasync(fd);
        asked = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
        none = noPageResident(fd, size);
    }
    file->setCacheDropped(asked && none.value_or(true), none.has_value());
    return file;
}

} // namespace kalderyn::platform
