// The drive named, and a medium served from memory found, from a sysfs tree laid out in a
// temporary folder, as the kernel lays out /sys: /sys/dev/block/MAJ:MIN links into /sys/devices, a partition's folder
// inside its disk's, the disk's device/ folder a link to the bus device.
#include "core/errors.h"
#include "platform/medium.h"
#include "platform/tickclock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stop_token>

#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace kalderyn {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

class SysfsTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("kalderyn-sysfs-" + std::to_string(::getpid()));
        fs::remove_all(root);
        // An optical drive on SATA: sr0, SCSI type 5, vendor and model padded with spaces.
        const fs::path ata = root / "devices/pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0";
        write(ata / "vendor", "HL-DT-ST");
        write(ata / "model", "DVDRAM GH24NSD1 ");
        write(ata / "rev", "LG00");
        write(ata / "type", "5");
        write(ata / "block/sr0/removable", "1");
        fs::create_directory_symlink("../..", ata / "block/sr0/device");
        // A USB stick: sdb and its partition sdb1.
        const fs::path usb = root / "devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0";
        write(usb / "vendor", "Acme");
        write(usb / "model", "Stick 3.0");
        write(usb / "rev", "1.00");
        write(usb / "type", "0");
        write(usb / "block/sdb/removable", "1");
        write(usb / "block/sdb/sdb1/partition", "1");
        fs::create_directory_symlink("../..", usb / "block/sdb/device");
        // An NVMe disk: its firmware in firmware_rev, no vendor file.
        const fs::path nvme = root / "devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0";
        write(nvme / "model", "Fast SSD 1TB");
        write(nvme / "firmware_rev", "2B2QGXA7");
        write(nvme / "nvme0n1/removable", "0");
        fs::create_directory_symlink("..", nvme / "nvme0n1/device");

        fs::create_directories(root / "dev/block");
        fs::create_directory_symlink(fs::relative(ata / "block/sr0", root / "dev/block"), root / "dev/block/11:0");
        fs::create_directory_symlink(fs::relative(usb / "block/sdb/sdb1", root / "dev/block"), root / "dev/block/8:17");
        fs::create_directory_symlink(fs::relative(nvme / "nvme0n1", root / "dev/block"), root / "dev/block/259:0");
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(SysfsTree, DriveNamedFromSysfs)
{
    struct Case {
        const char* name;
        platform::BlockDeviceId id;
        const char* device;
        const char* vendor;
        const char* model;
        const char* revision;
        const char* bus;
        std::optional<bool> removable;
        bool optical;
    };
    const Case cases[] = {
        {"optical drive", {11, 0}, "/dev/sr0", "HL-DT-ST", "DVDRAM GH24NSD1", "LG00", "ata", true, true},
        {"partition of a USB stick: its disk", {8, 17}, "/dev/sdb", "Acme", "Stick 3.0", "1.00", "usb", true, false},
        {"NVMe disk", {259, 0}, "/dev/nvme0n1", "", "Fast SSD 1TB", "2B2QGXA7", "nvme", false, false},
        {"no such device", {8, 99}, "", "", "", "", "", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const core::DriveIdentity drive = platform::identifyDrive(c.id, root.string());
        EXPECT_EQ(drive.device, c.device);
        EXPECT_EQ(drive.vendor, c.vendor);
        EXPECT_EQ(drive.model, c.model);
        EXPECT_EQ(drive.revision, c.revision);
        EXPECT_EQ(drive.bus, c.bus);
        EXPECT_EQ(drive.removable, c.removable);
        EXPECT_EQ(drive.optical, c.optical);
        EXPECT_EQ(drive.medium, core::MediumKind::unknown) << "sysfs does not say what disc is in";
    }
}

// A medium the kernel serves from memory, from the tree: a loop device whose backing_file
// is read without direct I/O (dio 0) or lies on tmpfs, a RAM disk, zram; an ordinary disk
// and a loop device with direct I/O over a file on disk are drives.
TEST_F(SysfsTree, MemoryMediaFoundFromSysfs)
{
    const std::string onDisk = fs::read_symlink("/proc/self/exe").string();
    struct statfs where {};
    ASSERT_EQ(::statfs(onDisk.c_str(), &where), 0);
    if (where.f_type == TMPFS_MAGIC || where.f_type == RAMFS_MAGIC)
        GTEST_SKIP() << "the test program lies in memory: no file on a disk to back a loop device";
    const fs::path virt = root / "devices/virtual/block";
    const auto loop = [&](const std::string& name, const std::string& file, const char* dio) {
        write(virt / name / "loop/backing_file", file);
        write(virt / name / "loop/dio", dio);
    };
    loop("loop0", onDisk, "1");
    loop("loop1", onDisk, "0");
    write(virt / "loop1/loop1p1/partition", "1");
    fs::create_directories(virt / "loop7"); // no file attached: no loop/ folder
    fs::create_directories(virt / "ram0");
    fs::create_directories(virt / "zram0");
    fs::create_directories(virt / "ramdisk"); // not ram followed by its number
    const std::pair<const char*, fs::path> links[] = {
        {"7:0", virt / "loop0"}, {"7:1", virt / "loop1"},   {"259:5", virt / "loop1/loop1p1"}, {"7:7", virt / "loop7"},
        {"1:0", virt / "ram0"},  {"252:0", virt / "zram0"}, {"250:0", virt / "ramdisk"}};
    for (const auto& [number, folder] : links)
        fs::create_directory_symlink(fs::relative(folder, root / "dev/block"), root / "dev/block" / number);

    struct Case {
        const char* name;
        platform::BlockDeviceId id;
        std::optional<core::MemoryBacking> backing;
        std::string file;
    };
    const Case cases[] = {
        {"ordinary disk", {259, 0}, std::nullopt, ""},
        {"partition of a USB stick", {8, 17}, std::nullopt, ""},
        {"loop with direct I/O over a file on disk", {7, 0}, std::nullopt, ""},
        {"loop without direct I/O", {7, 1}, core::MemoryBacking::loopCached, onDisk},
        {"partition of a loop without direct I/O", {259, 5}, core::MemoryBacking::loopCached, onDisk},
        {"loop with no file", {7, 7}, std::nullopt, ""},
        {"RAM disk", {1, 0}, core::MemoryBacking::ramDisk, ""},
        {"zram", {252, 0}, core::MemoryBacking::zram, ""},
        {"a name that only starts with ram", {250, 0}, std::nullopt, ""},
        {"no such device", {8, 99}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<core::MemoryMedium> memory = platform::memoryMediumOf(c.id, root.string());
        ASSERT_EQ(memory.has_value(), c.backing.has_value());
        if (!memory)
            continue;
        EXPECT_EQ(memory->backing, *c.backing);
        EXPECT_EQ(memory->file, c.file);
    }
}

// A loop device, even with direct I/O, over a file that lies on tmpfs reads memory; its
// file's name is kept whole, a newline in it included.
TEST_F(SysfsTree, LoopOverATmpfsFileIsMemory)
{
    struct statfs shm {};
    if (::statfs("/dev/shm", &shm) != 0 || shm.f_type != TMPFS_MAGIC)
        GTEST_SKIP() << "/dev/shm is not tmpfs here: no file in memory to back a loop device";
    const fs::path file = "/dev/shm/kalderyn-loop\nline-" + std::to_string(::getpid());
    std::ofstream(file) << "disc";
    const fs::path folder = root / "devices/virtual/block/loop3";
    write(folder / "loop/backing_file", file.string());
    write(folder / "loop/dio", "1");
    fs::create_directory_symlink(fs::relative(folder, root / "dev/block"), root / "dev/block/7:3");
    const std::optional<core::MemoryMedium> memory = platform::memoryMediumOf({7, 3}, root.string());
    fs::remove(file);
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->backing, core::MemoryBacking::loopOnTmpfs);
    EXPECT_EQ(memory->file, file.string());
}

// A loop device with direct I/O over a file mostly of holes reads zeros from nowhere: said
// as the file test says a file of holes. A file written whole is a drive's.
TEST_F(SysfsTree, LoopOverAFileOfHolesIsMemory)
{
    const fs::path beside = fs::read_symlink("/proc/self/exe").parent_path();
    struct statfs where {};
    ASSERT_EQ(::statfs(beside.c_str(), &where), 0);
    if (where.f_type == TMPFS_MAGIC || where.f_type == RAMFS_MAGIC)
        GTEST_SKIP() << "the test program lies in memory: no file on a disk to back a loop device";
    struct Case {
        const char* name;
        std::uint64_t written, size; // bytes written at the start, and the file's size
        bool holes;
    };
    const Case cases[] = {
        {"64 MiB of which 4 KiB written", 4096, 64 << 20, true},
        {"256 KiB written whole", 256 << 10, 256 << 10, false},
    };
    unsigned number = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = beside / ("kalderyn-loop-" + std::to_string(::getpid()) + "-" + std::to_string(number));
        {
            std::ofstream out(file, std::ios::binary);
            out << std::string(c.written, 'd');
        }
        fs::resize_file(file, c.size);
        ::sync();
        const fs::path folder = root / "devices/virtual/block" / ("loop" + std::to_string(number));
        write(folder / "loop/backing_file", file.string());
        write(folder / "loop/dio", "1");
        fs::create_directory_symlink(fs::relative(folder, root / "dev/block"),
                                     root / "dev/block" / ("7:" + std::to_string(number)));
        const std::optional<core::MemoryMedium> memory = platform::memoryMediumOf({7, number}, root.string());
        fs::remove(file);
        ++number;
        ASSERT_EQ(memory.has_value(), c.holes);
        if (memory) {
            EXPECT_EQ(memory->backing, core::MemoryBacking::loopSparse);
            EXPECT_EQ(memory->file, file.string());
        }
    }
}

TEST(Medium, PathsWithoutABlockDeviceAreRefused)
{
    // /proc has no block device under it; a missing path is the system's error.
    for (const char* path : {"/proc", "/no/such/path"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(platform::mediumOf(path), core::IoError);
    }
}

// A small ext4 volume on a loop device holding three files of 4 MiB (root only): the
// drive's tests read it through its files, as for a user who may not open the device.
class LoopVolume {
public:
    LoopVolume() : m_base(fs::temp_directory_path() / ("kalderyn-volume-" + std::to_string(::getpid()))) {}
    ~LoopVolume()
    {
        if (m_mounted)
            ::umount2(mountPoint().c_str(), MNT_DETACH);
        if (!m_loop.empty())
            std::system(("losetup -d " + m_loop + " 2>/dev/null").c_str());
        std::error_code ignored;
        fs::remove_all(m_base, ignored);
    }
    // Empty when it is mounted, else why not.
    std::string start()
    {
        if (::geteuid() != 0 || ::access("/dev/loop-control", R_OK | W_OK) != 0)
            return "loop devices need root and /dev/loop-control";
        fs::create_directories(mountPoint());
        const fs::path image = m_base / "volume.img";
        std::ofstream(image).close();
        fs::resize_file(image, 64 << 20);
        if (std::system(("mkfs.ext4 -q -F " + image.string() + " >/dev/null 2>&1").c_str()) != 0)
            return "mkfs.ext4 failed";
        if (FILE* pipe = ::popen(("losetup --find --show " + image.string() + " 2>/dev/null").c_str(), "r")) {
            char line[256] = {};
            if (std::fgets(line, sizeof line, pipe))
                m_loop = std::string(line, std::strlen(line) - (std::strchr(line, '\n') ? 1 : 0));
            ::pclose(pipe);
        }
        if (m_loop.empty())
            return "losetup failed";
        if (::mount(m_loop.c_str(), mountPoint().c_str(), "ext4", 0, nullptr) != 0)
            return std::string("mounting the volume failed: ") + std::strerror(errno);
        m_mounted = true;
        writeFiles(mountPoint(), 'v');
        ::sync();
        return {};
    }
    std::string mountPoint() const { return (m_base / "mnt").string(); }
    // Unmounts at once however busy (umount -l).
    void detach()
    {
        ::umount2(mountPoint().c_str(), MNT_DETACH);
        m_mounted = false;
    }
    static void writeFiles(const fs::path& folder, char fill)
    {
        for (const char* name : {"a.bin", "b.bin", "c.bin"})
            std::ofstream(folder / name, std::ios::binary) << std::string(4 << 20, fill);
    }

private:
    fs::path m_base;
    std::string m_loop;
    bool m_mounted = false;
};

// On the file path the files walked are opened again by their paths while the scan runs.
// A file deleted since, or the volume unmounted with files of the same names beneath its
// mount point, is passed over and noted: never a read error of the medium, and never
// bytes of another volume timed as this one's.
TEST(MediumFiles, AFileGoneOrOfAnotherVolumeIsPassedOverNeverTimed)
{
    struct Case {
        const char* name;
        bool detach;      // else b.bin is deleted
        bool anyMeasured; // zones of the files still there are measured
    };
    const Case cases[] = {{"a file deleted", false, true}, {"the volume unmounted, same names beneath", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopVolume volume;
        if (const std::string why = volume.start(); !why.empty())
            GTEST_SKIP() << why;
        const platform::OpenedMedium medium = platform::openMedium(platform::mediumOf(volume.mountPoint()), false);
        ASSERT_EQ(medium.reader->path(), core::ReadPath::files);
        if (c.detach) {
            volume.detach();
            LoopVolume::writeFiles(volume.mountPoint(), 'u');
        } else {
            fs::remove(volume.mountPoint() + "/b.bin");
        }
        platform::MonotonicTickClock clock;
        core::ScanOptions options;
        options.quickZones = 12;
        const core::ScanResult scan = core::runScan(*medium.reader, clock, options);
        EXPECT_FALSE(scan.readError) << scan.readError->text << " " << scan.readError->path;
        EXPECT_FALSE(scan.cut);
        EXPECT_GT(scan.passedOver, 0u);
        EXPECT_EQ(scan.goneFile.rfind(volume.mountPoint() + "/", 0), 0u) << scan.goneFile;
        EXPECT_EQ(!scan.points.empty(), c.anyMeasured);
    }
}

// A stop asked while the volume's files are walked ends the walk: a volume of many files
// would otherwise hold a Ctrl-C until every file was looked at.
TEST(MediumFiles, AStopEndsTheWalkOfTheFiles)
{
    LoopVolume volume;
    if (const std::string why = volume.start(); !why.empty())
        GTEST_SKIP() << why;
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(platform::openMedium(platform::mediumOf(volume.mountPoint()), false, stop.get_token()),
                 core::RunStopped);
    core::DriveTestRequest request;
    request.path = volume.mountPoint();
    core::DriveTestListener listener;
    EXPECT_THROW(platform::MediumDriveTester().run(request, listener, stop.get_token()), core::RunStopped);
}

} // namespace
} // namespace kalderyn
