// The drive named from a sysfs tree laid out in a temporary folder, as the kernel lays
// out /sys: /sys/dev/block/MAJ:MIN links into /sys/devices, a partition's folder inside
// its disk's, the disk's device/ folder a link to the bus device.
#include "core/errors.h"
#include "platform/medium.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
