#include "medium.h"

#include "core/errors.h"
#include "filereader.h"
#include "mounts.h"
#include "offthread.h"
#include "tickclock.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifdef KALDERYN_HAVE_UDEV
#include <libudev.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

namespace kalderyn::platform {

namespace {

std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t'))
        text.pop_back();
    const std::size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string sysBlockFolder(const BlockDeviceId& id, const std::string& root = "/sys")
{
    return root + "/dev/block/" + std::to_string(id.major) + ":" + std::to_string(id.minor);
}

// The device node named by the kernel for id (DEVNAME in its uevent).
std::string deviceNode(const BlockDeviceId& id)
{
    std::ifstream in(sysBlockFolder(id) + "/uevent");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("DEVNAME=", 0) == 0)
            return "/dev/" + line.substr(8);
    return "/dev/block/" + std::to_string(id.major) + ":" + std::to_string(id.minor);
}

// A mount point of the block device id, the whole of its volume mounted there; empty
// when none.
std::string mountPointOfDevice(const BlockDeviceId& id)
{
    const std::optional<MountEntry> mount =
        deviceMount(mountTable(), id.major, id.minor, [](const MountEntry& entry) { return entry.root == "/"; });
    return mount ? mount->mountPoint : std::string();
}

[[noreturn]] void fail(int error, const std::string& path)
{
    throw core::IoError(ioErrorText(error), path);
}

// An aligned buffer, grown when a read needs more.
class AlignedBuffer {
public:
    explicit AlignedBuffer(std::size_t alignment) : m_alignment(std::max<std::size_t>(alignment, 4096)) {}
    ~AlignedBuffer() { std::free(m_data); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    char* get(std::size_t bytes)
    {
        if (bytes > m_size) {
            std::free(m_data);
            const std::size_t size = (bytes + m_alignment - 1) / m_alignment * m_alignment;
            m_data = static_cast<char*>(std::aligned_alloc(m_alignment, size));
            if (!m_data)
                throw std::bad_alloc();
            m_size = size;
        }
        return m_data;
    }

private:
    std::size_t m_alignment;
    char* m_data = nullptr;
    std::size_t m_size = 0;
};

void readFully(int fd, char* buffer, std::uint64_t offset, std::uint64_t bytes, const std::string& path,
               bool shortIsEnd)
{
    std::uint64_t got = 0;
    while (got < bytes) {
        const ssize_t n = ::pread(fd, buffer + got, bytes - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        // The drive emptied or the device unplugged: no later read can succeed.
        if (n < 0 && (errno == ENODEV || errno == ENXIO || errno == ENOMEDIUM))
            throw core::MediumGone(ioErrorText(errno), path);
        if (n < 0)
            fail(errno, path);
        if (n == 0) {
            // The file ends before a place the walk found in it: it was cut or replaced
            // since, and those bytes are no longer its own.
            if (shortIsEnd)
                throw core::FileGone(ioErrorText(ENOENT), path);
            fail(EIO, path);
        }
        got += static_cast<std::uint64_t>(n);
    }
}

// The device itself, with O_DIRECT: nothing comes from the page cache.
class DeviceReader : public core::BlockReader {
public:
    DeviceReader(int fd, std::string path, std::uint64_t bytes, std::uint32_t block)
        : m_fd(fd), m_path(std::move(path)), m_bytes(bytes), m_block(block), m_buffer(block)
    {
    }
    ~DeviceReader() override { ::close(m_fd); }
    core::ReadPath path() const override { return core::ReadPath::device; }
    std::uint64_t mediumBytes() const override { return m_bytes; }
    std::uint32_t blockBytes() const override { return m_block; }
    std::vector<core::MediumRange> readable() const override { return {{0, m_bytes}}; }
    void read(std::uint64_t offset, std::uint64_t bytes) override
    {
        readFully(m_fd, m_buffer.get(bytes), offset, bytes, m_path, false);
    }

private:
    int m_fd;
    std::string m_path;
    std::uint64_t m_bytes;
    std::uint32_t m_block;
    AlignedBuffer m_buffer;
};

struct Placed {
    std::uint64_t physical = 0; // on the device, bytes
    std::uint64_t logical = 0;  // in the file
    std::uint64_t length = 0;
    std::size_t file = 0;
};

// The places on the device of the file open on fd, whole and plain only: bytes packed
// with metadata, compressed or of unknown place are left out.
std::vector<Placed> placesOf(int fd, std::size_t file, std::uint64_t size)
{
    constexpr std::size_t batch = 256;
    std::vector<std::uint64_t> storage((sizeof(fiemap) + batch * sizeof(fiemap_extent)) / sizeof(std::uint64_t) + 1);
    auto* map = reinterpret_cast<fiemap*>(storage.data());
    std::vector<Placed> places;
    std::uint64_t start = 0;
    constexpr std::uint32_t unusable = FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_ENCODED |
                                       FIEMAP_EXTENT_DATA_ENCRYPTED | FIEMAP_EXTENT_NOT_ALIGNED |
                                       FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_DATA_TAIL | FIEMAP_EXTENT_UNWRITTEN;
    for (;;) {
        std::fill(storage.begin(), storage.end(), 0);
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = batch;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0)
            return places;
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& extent = map->fm_extents[i];
            if (!(extent.fe_flags & unusable) && extent.fe_length > 0 && extent.fe_logical < size)
                places.push_back({extent.fe_physical, extent.fe_logical,
                                  std::min<std::uint64_t>(extent.fe_length, size - extent.fe_logical), file});
            start = extent.fe_logical + extent.fe_length;
            if (extent.fe_flags & FIEMAP_EXTENT_LAST)
                return places;
        }
    }
}

// A file of the walk, with what it was then: a file met again at its path is read only
// while it is still the same one.
struct WalkedFile {
    std::string path;
    dev_t device;
    ino_t inode;
};

// Every regular file under folder on its volume, without following links or leaving the
// volume, into files, and the places of their bytes into places. A stop request ends it at
// the next entry: a volume of many files takes a while.
void walkPlaces(const std::string& folder, dev_t device, std::vector<WalkedFile>& files, std::vector<Placed>& places,
                const std::stop_token& stop = {}, int depth = 0)
{
    if (depth > 64 || stop.stop_requested())
        return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = ::readdir(dir)) {
        if (stop.stop_requested())
            break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = (folder == "/" ? folder : folder + "/") + name;
        struct stat st {};
        if (::fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != device)
            continue;
        if (S_ISDIR(st.st_mode)) {
            walkPlaces(path, device, files, places, stop, depth + 1);
        } else if (S_ISREG(st.st_mode) && st.st_size > 0) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat opened {};
            if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
                std::vector<Placed> found = placesOf(fd, files.size(), static_cast<std::uint64_t>(opened.st_size));
                if (!found.empty()) {
                    files.push_back({path, opened.st_dev, opened.st_ino});
                    places.insert(places.end(), found.begin(), found.end());
                }
            }
            ::close(fd);
        }
    }
    ::closedir(dir);
}

// The volume's files, read at the places their bytes lie, each range dropped from the
// cache before it is read.
class FilesReader : public core::BlockReader {
public:
    FilesReader(std::uint64_t bytes, std::uint32_t block) : m_bytes(bytes), m_block(block), m_buffer(block) {}
    ~FilesReader() override { closeOpen(); }
    core::ReadPath path() const override { return core::ReadPath::files; }
    std::uint64_t mediumBytes() const override { return m_bytes; }
    std::uint32_t blockBytes() const override { return m_block; }
    std::vector<core::MediumRange> readable() const override
    {
        std::vector<core::MediumRange> ranges;
        for (const Placed& place : m_places)
            ranges.push_back({place.physical, place.length});
        return ranges;
    }
    void read(std::uint64_t offset, std::uint64_t bytes) override
    {
        auto next = std::upper_bound(m_places.begin(), m_places.end(), offset,
                                     [](std::uint64_t at, const Placed& place) { return at < place.physical; });
        if (next == m_places.begin() || offset + bytes > std::prev(next)->physical + std::prev(next)->length)
            fail(EINVAL, "?");
        const Placed& place = *std::prev(next);
        const int fd = openFile(place.file);
        const auto at = static_cast<off_t>(place.logical + (offset - place.physical));
        ::posix_fadvise(fd, at, static_cast<off_t>(bytes), POSIX_FADV_DONTNEED);
        readFully(fd, m_buffer.get(bytes), static_cast<std::uint64_t>(at), bytes, m_files[place.file].path, true);
    }

    // Every regular file under folder on its volume, without following links. A stop
    // request ends it at the next entry: a volume of many files takes a while.
    void walk(const std::string& folder, dev_t device, const std::stop_token& stop)
    {
        walkPlaces(folder, device, m_files, m_places, stop);
    }
    void sortPlaces()
    {
        std::sort(m_places.begin(), m_places.end(),
                  [](const Placed& a, const Placed& b) { return a.physical < b.physical; });
        // Two files claiming the same bytes (shared extents): keep the first.
        std::vector<Placed> apart;
        for (const Placed& place : m_places) {
            if (!apart.empty() && place.physical < apart.back().physical + apart.back().length)
                continue;
            apart.push_back(place);
        }
        m_places.swap(apart);
    }
    bool empty() const { return m_places.empty(); }

private:
    // The file walked, opened again by its path: only when the path still names that very
    // file on that very volume. Deleted, replaced, or the volume unmounted (lazily, with
    // files of the same names beneath), it is gone, and another file's bytes are never timed.
    int openFile(std::size_t file)
    {
        if (file == m_openIndex && m_openFd >= 0)
            return m_openFd;
        closeOpen();
        const WalkedFile& walked = m_files[file];
        const int fd = ::open(walked.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
                throw core::FileGone(ioErrorText(ENOENT), walked.path);
            fail(errno, walked.path);
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_dev != walked.device || st.st_ino != walked.inode || !S_ISREG(st.st_mode)) {
            ::close(fd);
            throw core::FileGone(ioErrorText(ENOENT), walked.path);
        }
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM); // no read-ahead: each range read as asked
        m_openFd = fd;
        m_openIndex = file;
        return fd;
    }
    void closeOpen()
    {
        if (m_openFd >= 0)
            ::close(m_openFd);
        m_openFd = -1;
    }

    std::uint64_t m_bytes;
    std::uint32_t m_block;
    AlignedBuffer m_buffer;
    std::vector<WalkedFile> m_files;
    std::vector<Placed> m_places;
    int m_openFd = -1;
    std::size_t m_openIndex = 0;
};

} // namespace

std::vector<core::PlacedFile> placedFilesOf(const std::string& volume)
{
    std::vector<core::PlacedFile> placed;
    struct stat root {};
    if (volume.empty() || ::stat(volume.c_str(), &root) != 0)
        return placed;
    std::vector<WalkedFile> files;
    std::vector<Placed> places;
    walkPlaces(volume, root.st_dev, files, places);
    for (const WalkedFile& file : files)
        placed.push_back({file.path, {}});
    for (const Placed& place : places)
        placed[place.file].extents.push_back({place.logical, place.physical, place.length});
    return placed;
}

MediumSource mediumOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        fail(errno, path);
    MediumSource source;
    if (S_ISBLK(st.st_mode)) {
        source.id = {major(st.st_rdev), minor(st.st_rdev)};
        source.device = path;
        source.volume = mountPointOfDevice(source.id);
        return source;
    }
    const std::optional<BlockDeviceId> id = blockDeviceOf(path);
    if (!id)
        throw core::IoError("Aucun périphérique de blocs sous ce volume", path);
    source.id = *id;
    source.device = deviceNode(*id);
    source.volume = mountPointOf(path);
    return source;
}

OpenedMedium openMedium(const MediumSource& source, bool allowDevice, std::stop_token stop)
{
    OpenedMedium opened;
    opened.memory = memoryMediumOf(source.id);
    if (allowDevice) {
        // Read-only, always: the medium is never written.
        const int fd = ::open(source.device.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            struct stat st {};
            std::uint64_t bytes = 0;
            int block = 0;
            if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode) || ::ioctl(fd, BLKGETSIZE64, &bytes) != 0 ||
                ::ioctl(fd, BLKSSZGET, &block) != 0 || block <= 0) {
                const int error = errno == 0 ? ENOTBLK : errno;
                ::close(fd);
                fail(S_ISBLK(st.st_mode) ? error : ENOTBLK, source.device);
            }
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            opened.reader = std::make_unique<DeviceReader>(fd, source.device, bytes, static_cast<std::uint32_t>(block));
            return opened;
        }
        if (errno != EACCES && errno != EPERM)
            fail(errno, source.device);
        opened.deviceRefused = ioErrorText(errno);
    }
    if (source.volume.empty())
        fail(EACCES, source.device);
    struct stat root {};
    if (::stat(source.volume.c_str(), &root) != 0)
        fail(errno, source.volume);
    // The device's size and block from sysfs, which any user may read.
    const std::string folder = sysBlockFolder(source.id);
    std::uint64_t sectors = 0;
    std::istringstream(readText(folder + "/size")) >> sectors;
    struct statvfs fs {};
    std::uint32_t block = 4096;
    if (::statvfs(source.volume.c_str(), &fs) == 0 && fs.f_frsize >= 512 && fs.f_frsize <= 65536)
        block = static_cast<std::uint32_t>(fs.f_frsize);
    auto files = std::make_unique<FilesReader>(sectors * 512, block);
    files->walk(source.volume, root.st_dev, stop);
    if (stop.stop_requested())
        throw core::RunStopped();
    files->sortPlaces();
    if (files->empty())
        throw core::IoError("Aucun fichier dont la place sur le périphérique soit connue", source.volume);
    opened.reader = std::move(files);
    return opened;
}

namespace {

std::string realPath(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return {};
    std::string text = real;
    std::free(real);
    return text;
}

// "ram0" / "zram12": prefix followed by digits only.
bool namedAs(const std::string& name, std::string_view prefix)
{
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

} // namespace

std::optional<core::MemoryMedium> memoryMediumOf(const BlockDeviceId& id, const std::string& sysfsRoot)
{
    std::string folder = realPath(sysBlockFolder(id, sysfsRoot));
    if (folder.empty())
        return std::nullopt;
    struct stat st {};
    if (::stat((folder + "/partition").c_str(), &st) == 0)
        folder = folder.substr(0, folder.rfind('/'));
    const std::string name = folder.substr(folder.rfind('/') + 1);
    if (namedAs(name, "ram"))
        return core::MemoryMedium{core::MemoryBacking::ramDisk, {}};
    if (namedAs(name, "zram"))
        return core::MemoryMedium{core::MemoryBacking::zram, {}};
    // A loop device: its file as the kernel names it, and whether it reads the file with
    // direct I/O; without it, every read goes through the file's page cache.
    if (::stat((folder + "/loop/backing_file").c_str(), &st) != 0)
        return std::nullopt;
    // The whole name, which may hold a newline: the kernel ends it with one more.
    std::string file;
    {
        std::ifstream in(folder + "/loop/backing_file", std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), {});
        if (!file.empty() && file.back() == '\n')
            file.pop_back();
    }
    struct statfs fs {};
    if (!file.empty() && ::statfs(file.c_str(), &fs) == 0) {
        if (fs.f_type == TMPFS_MAGIC)
            return core::MemoryMedium{core::MemoryBacking::loopOnTmpfs, file};
        if (fs.f_type == RAMFS_MAGIC)
            return core::MemoryMedium{core::MemoryBacking::loopOnRamfs, file};
    }
    if (readText(folder + "/loop/dio") == "0")
        return core::MemoryMedium{core::MemoryBacking::loopCached, file};
    // A file mostly of holes (under half of it allocated, as the file test counts them):
    // the holes are read as zeros at the speed of memory. A FUSE file says nothing of its
    // blocks, so its count is not taken for holes.
    constexpr long fuseMagic = 0x65735546;
    struct stat backing {};
    if (!file.empty() && fs.f_type != fuseMagic && ::stat(file.c_str(), &backing) == 0 && S_ISREG(backing.st_mode) &&
        backing.st_size >= 4096 &&
        static_cast<std::uint64_t>(backing.st_blocks) * 512 < static_cast<std::uint64_t>(backing.st_size) / 2)
        return core::MemoryMedium{core::MemoryBacking::loopSparse, file};
    return std::nullopt;
}

namespace {

std::string busOf(const std::string& devicePath)
{
    struct Mark {
        const char* part;
        const char* bus;
    };
    // The closest to the disk first: a USB stick is a SCSI disk on a USB bus.
    constexpr Mark marks[] = {{"/usb", "usb"}, {"/nvme", "nvme"},     {"/mmc", "mmc"},
                              {"/ata", "ata"}, {"/virtio", "virtio"}, {"/firewire", "ieee1394"}};
    for (const Mark& mark : marks)
        if (devicePath.find(mark.part) != std::string::npos)
            return mark.bus;
    if (devicePath.find("/host") != std::string::npos || devicePath.find("/target") != std::string::npos)
        return "scsi";
    return {};
}

} // namespace

#ifdef KALDERYN_HAVE_UDEV
namespace {

// A vendor or model that is only a number ("0x1af4", a virtio disk's PCI vendor) names
// nothing a user knows; udev's hardware database has the name.
bool onlyNumber(const std::string& text)
{
    const std::string digits = text.starts_with("0x") ? text.substr(2) : text;
    return !digits.empty() && digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

} // namespace
#endif

core::DriveIdentity identifyDrive(const BlockDeviceId& id, const std::string& sysfsRoot)
{
    core::DriveIdentity drive;
    std::string folder = realPath(sysBlockFolder(id, sysfsRoot));
    if (folder.empty())
        return drive;
    // A partition's disk is the folder above it.
    struct stat st {};
    if (::stat((folder + "/partition").c_str(), &st) == 0)
        folder = folder.substr(0, folder.rfind('/'));
    const std::string name = folder.substr(folder.rfind('/') + 1);
    drive.device = "/dev/" + name;
    const std::string device = folder + "/device";
    drive.vendor = readText(device + "/vendor");
    drive.model = readText(device + "/model");
    drive.revision = readText(device + "/rev");
    if (drive.revision.empty())
        drive.revision = readText(device + "/firmware_rev");
    const std::string removable = readText(folder + "/removable");
    if (removable == "0" || removable == "1")
        drive.removable = removable == "1";
    drive.optical = readText(device + "/type") == "5" || name.rfind("sr", 0) == 0;
    drive.bus = busOf(realPath(device));

#ifdef KALDERYN_HAVE_UDEV
    if (sysfsRoot == "/sys") {
        if (udev* context = udev_new()) {
            if (udev_device* dev = udev_device_new_from_devnum(context, 'b', makedev(id.major, id.minor))) {
                auto property = [&](const char* key) {
                    const char* value = udev_device_get_property_value(dev, key);
                    return std::string(value ? value : "");
                };
                auto fill = [](std::string& field, std::string value) {
                    if (!value.empty())
                        field = std::move(value);
                };
                fill(drive.vendor, property("ID_VENDOR"));
                fill(drive.model, property("ID_MODEL"));
                // The database's names are set on the device or on one of its parents
                // (the PCI function of a virtio disk).
                const auto fromDatabase = [&](const char* key) {
                    for (udev_device* d = dev; d; d = udev_device_get_parent(d))
                        if (const char* value = udev_device_get_property_value(d, key); value && *value)
                            return std::string(value);
                    return std::string();
                };
                if (drive.vendor.empty() || onlyNumber(drive.vendor))
                    fill(drive.vendor, fromDatabase("ID_VENDOR_FROM_DATABASE"));
                if (drive.model.empty() || onlyNumber(drive.model))
                    fill(drive.model, fromDatabase("ID_MODEL_FROM_DATABASE"));
                fill(drive.revision, property("ID_REVISION"));
                fill(drive.bus, property("ID_BUS"));
                if (property("ID_CDROM") == "1")
                    drive.optical = true;
                if (property("ID_CDROM_MEDIA_BD") == "1")
                    drive.medium = core::MediumKind::bd;
                else if (property("ID_CDROM_MEDIA_DVD") == "1")
                    drive.medium = core::MediumKind::dvd;
                else if (property("ID_CDROM_MEDIA_CD") == "1")
                    drive.medium = core::MediumKind::cd;
                udev_device_unref(dev);
            }
            udev_unref(context);
        }
    }
#endif
    return drive;
}

} // namespace kalderyn::platform

namespace kalderyn::platform {

core::DriveTestReport MediumDriveTester::run(const core::DriveTestRequest& request, core::DriveTestListener& listener,
                                             std::stop_token stop)
{
    core::DriveTestReport report;
    report.path = request.path;
    // Looking the medium up touches the volume: asked off this thread, for a time at most.
    struct Found {
        MediumSource source;
        core::DriveIdentity drive;
    };
    const Found found = offThread<Found>(
        [path = request.path] {
            Found f{mediumOf(path), {}};
            f.drive = identifyDrive(f.source.id);
            return f;
        },
        stop, m_lookupLimit, request.path);
    const MediumSource& source = found.source;
    report.device = source.device;
    report.volume = source.volume;
    report.drive = found.drive;
    // Walking a volume of many files takes its time: no limit, but a stop answers at once.
    OpenedMedium medium = offThread<OpenedMedium>([source, stop] { return openMedium(source, true, stop); }, stop,
                                                  std::nullopt, source.volume.empty() ? source.device : source.volume);
    report.deviceRefused = medium.deviceRefused;
    report.memory = medium.memory;
    report.mediumBytes = medium.reader->mediumBytes();
    listener.opened(report);

    MonotonicTickClock clock;
    core::runDriveTests(*medium.reader, clock, request, listener, stop, report);
    return report;
}

} // namespace kalderyn::platform
