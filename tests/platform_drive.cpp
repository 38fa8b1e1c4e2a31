// The drive named, and a medium served from memory found, from a sysfs tree laid out in a
// temporary folder, as the kernel lays out /sys: /sys/dev/block/MAJ:MIN links into /sys/devices, a partition's folder inside
// its disk's, the disk's device/ folder a link to the bus device.
#include "core/errors.h"
#include "platform/medium.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <linux/magic.h>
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
    const std::pair<const char*, fs::path> links[] = {{"7:0", virt / "loop0"}, {"7:1", virt / "loop1"},
                                                      {"259:5", virt / "loop1/loop1p1"}, {"7:7", virt / "loop7"},
                                                      {"1:0", virt / "ram0"}, {"252:0", virt / "zram0"},
                                                      {"250:0", virt / "ramdisk"}};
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

TEST(Medium, PathsWithoutABlockDeviceAreRefused)
{
    // /proc has no block device under it; a missing path is the system's error.
    for (const char* path : {"/proc", "/no/such/path"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(platform::mediumOf(path), core::IoError);
    }
}

} // namespace
} // namespace kalderyn
