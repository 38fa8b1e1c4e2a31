// Which mounted volumes the drive list offers, and how it shows them.
#include "fakes/fakevolumes.h"
#include "platform/volumes.h"
#include "ui/drivecombobox.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <set>

using kalderyn::platform::VolumeKind;

namespace {

TEST(MountFilter, KeepsRealFilesystemsOnly)
{
    struct Case {
        const char* mountPoint;
        const char* device;
        const char* fsType;
        bool kept;
    };
    const Case cases[] = {
        {"/", "/dev/vda", "ext4", true},
        {"/media/me/DISC", "/dev/sr0", "iso9660", true},
        {"/run/media/me/STICK", "/dev/sdb1", "vfat", true},
        {"/mnt/image", "/dev/loop3", "udf", true}, // a loop-mounted disc image
        {"/srv/share", "nas:/export", "nfs4", true},
        {"/mnt/win", "//nas/share", "cifs", true},
        {"/mnt/ntfs", "/dev/sdc1", "fuseblk", true},
        {"/snap/core/1234", "/dev/loop0", "squashfs", false},
        {"/mnt/squash", "/dev/loop1", "squashfs", false},
        {"/snap", "/dev/sda3", "ext4", false},
        {"/boot", "/dev/sda1", "ext4", false},
        {"/boot/efi", "/dev/sda2", "vfat", false},
        {"/bootleg", "/dev/sda4", "ext4", true}, // only /boot itself and below
        {"/", "overlay", "overlay", false},
        {"/tmp", "tmpfs", "tmpfs", false},
        {"/dev/shm", "tmpfs", "tmpfs", false},
        {"/proc", "proc", "proc", false},
        {"/sys/fs/cgroup/cpu", "cgroup", "cgroup", false},
        {"/dev", "devtmpfs", "devtmpfs", false},
        {"/run/user/1000/doc", "portal", "fuse.portal", false},
        {"/run/user/1000/gvfs", "gvfsd-fuse", "fuse.gvfsd-fuse", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mountPoint) + " " + c.device + " " + c.fsType);
        EXPECT_EQ(kalderyn::platform::isTestableMount(c.mountPoint, c.device, c.fsType), c.kept);
    }
}

TEST(MountFilter, IconKind)
{
    struct Case {
        const char* mountPoint;
        const char* device;
        const char* fsType;
        bool removable;
        VolumeKind kind;
    };
    const Case cases[] = {
        {"/media/me/DISC", "/dev/sr0", "iso9660", true, VolumeKind::Optical},
        {"/mnt/dvd", "/dev/sr1", "vfat", false, VolumeKind::Optical},
        {"/mnt/image", "/dev/loop3", "udf", false, VolumeKind::Optical},
        {"/srv/share", "nas:/export", "nfs", false, VolumeKind::Network},
        {"/data", "/dev/sdb1", "ext4", true, VolumeKind::Removable},
        {"/run/media/me/STICK", "/dev/sdc1", "exfat", false, VolumeKind::Removable},
        {"/", "/dev/nvme0n1p2", "ext4", false, VolumeKind::Fixed},
        {"/mediadata", "/dev/sda5", "xfs", false, VolumeKind::Fixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mountPoint);
        EXPECT_EQ(kalderyn::platform::volumeKind(c.mountPoint, c.device, c.fsType, c.removable), c.kind);
    }
}

TEST(MountFilter, LineShowsMountPointThenLabelOrDevice)
{
    kalderyn::platform::Volume labelled{"/media/me/DISC", QStringLiteral("VACANCES"), "/dev/sr0", "iso9660"};
    kalderyn::platform::Volume unlabelled{"/", {}, "/dev/vda", "ext4"};
    EXPECT_EQ(kalderyn::platform::volumeLine(labelled), QStringLiteral("/media/me/DISC [VACANCES]"));
    EXPECT_EQ(kalderyn::platform::volumeLine(unlabelled), QStringLiteral("/ [/dev/vda]"));
}

// Whatever this machine has mounted, what is offered obeys the rules and is a folder.
TEST(MountedVolumes, OffersOnlyTestableFolders)
{
    kalderyn::platform::MountedVolumes source;
    std::set<std::string> seen;
    for (const auto& volume : source.volumes()) {
        SCOPED_TRACE(volume.mountPoint);
        EXPECT_TRUE(kalderyn::platform::isTestableMount(volume.mountPoint, volume.device, volume.fsType));
        EXPECT_TRUE(QFileInfo(QFile::decodeName(volume.mountPoint.c_str())).isDir());
        EXPECT_TRUE(seen.insert(volume.mountPoint).second) << "listed twice";
    }
}

TEST(DriveComboBox, ValueIsTheMountPointAndSurvivesARefresh)
{
    kalderyn::fakes::FakeVolumes volumes;
    volumes.add("/", {}, VolumeKind::Fixed);
    volumes.add("/media/me/CD", QStringLiteral("CD"), VolumeKind::Optical);
    volumes.add("/mnt/caf\xe9", {}, VolumeKind::Removable); // not valid UTF-8
    kalderyn::ui::DriveComboBox combo(volumes);
    // Read when first wanted, not when made.
    EXPECT_EQ(volumes.calls, 0);
    EXPECT_EQ(combo.drive(), "");
    combo.refresh();

    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.drive(), "/");
    EXPECT_EQ(combo.itemText(1), QStringLiteral("/media/me/CD [CD]"));
    EXPECT_FALSE(combo.itemIcon(1).isNull());

    ASSERT_TRUE(combo.setDrive("/mnt/caf\xe9"));
    EXPECT_EQ(combo.drive(), "/mnt/caf\xe9");

    // A volume mounted in the meantime appears; the choice stays.
    volumes.list.insert(volumes.list.begin(), {"/media/me/STICK", {}, "/dev/sdb1", "vfat", VolumeKind::Removable});
    combo.refresh();
    EXPECT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.drive(), "/mnt/caf\xe9");

    // The chosen volume went away: the first one is chosen.
    volumes.list.pop_back();
    combo.refresh();
    EXPECT_EQ(combo.drive(), "/media/me/STICK");
    EXPECT_FALSE(combo.setDrive("/mnt/caf\xe9"));

    volumes.list.clear();
    combo.refresh();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.drive(), "");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
