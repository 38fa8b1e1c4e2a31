#include "volumes.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace kalderyn::platform {

namespace {

bool isAtOrBelow(std::string_view path, std::string_view folder)
{
    return path == folder || (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

// Filesystems that never hold a user's files, whatever device they name.
bool isPseudoFilesystem(const std::string& fsType)
{
    static constexpr std::string_view pseudo[] = {
        "tmpfs",    "overlay",    "squashfs",  "ramfs",      "devtmpfs",  "proc",    "sysfs",
        "devpts",   "cgroup",     "cgroup2",   "securityfs", "debugfs",   "tracefs", "pstore",
        "bpf",      "mqueue",     "hugetlbfs", "configfs",   "fusectl",   "autofs",  "binfmt_misc",
        "efivarfs", "rpc_pipefs", "nsfs",      "rootfs",     "selinuxfs", "nfsd",    "fuse.portal",
    };
    return std::find(std::begin(pseudo), std::end(pseudo), fsType) != std::end(pseudo);
}

// The block device behind a /dev/ path can be taken out of the machine (USB stick,
// card reader, optical drive); partitions answer for their disk.
bool deviceIsRemovable(const std::string& device)
{
    if (!device.starts_with("/dev/"))
        return false;
    const QString node = QFileInfo(QFile::decodeName(device.c_str())).canonicalFilePath();
    if (node.isEmpty())
        return false;
    QString sysPath = QFileInfo(QStringLiteral("/sys/class/block/") + QFileInfo(node).fileName()).canonicalFilePath();
    if (sysPath.isEmpty())
        return false;
    if (QFileInfo::exists(sysPath + QStringLiteral("/partition")))
        sysPath = QFileInfo(sysPath).path();
    QFile removable(sysPath + QStringLiteral("/removable"));
    if (!removable.open(QIODevice::ReadOnly))
        return false;
    return removable.readAll().trimmed() == "1";
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool isNetworkFilesystem(const std::string& fsType)
{
    static constexpr std::string_view network[] = {
        "nfs",  "nfs4",      "cifs",           "smb3",       "smbfs", "ncpfs",       "afs",
        "ceph", "glusterfs", "fuse.glusterfs", "fuse.sshfs", "davfs", "fuse.davfs2", "9p",
    };
    return std::find(std::begin(network), std::end(network), fsType) != std::end(network);
}

bool isTestableMount(const std::string& mountPoint, const std::string& device, const std::string& fsType)
{
    if (mountPoint.empty() || isPseudoFilesystem(fsType))
        return false;
    for (const std::string_view hidden : {"/snap", "/boot", "/proc", "/sys", "/dev"})
        if (isAtOrBelow(mountPoint, hidden))
            return false;
    if (isNetworkFilesystem(fsType))
        return true;
    // Disks, partitions, optical drives and loop-mounted images all name a device node.
    return device.starts_with("/dev/");
}

VolumeKind volumeKind(const std::string& mountPoint, const std::string& device, const std::string& fsType,
                      bool removableDevice)
{
    if (fsType == "iso9660" || fsType == "udf" || device.starts_with("/dev/sr"))
        return VolumeKind::Optical;
    if (isNetworkFilesystem(fsType))
        return VolumeKind::Network;
    // Desktop automounters put what is plugged in under these folders.
    if (removableDevice || isAtOrBelow(mountPoint, "/media") || isAtOrBelow(mountPoint, "/run/media"))
        return VolumeKind::Removable;
    return VolumeKind::Fixed;
}

QString volumeLine(const Volume& volume)
{
    const QString shown = volume.label.isEmpty() ? QFile::decodeName(volume.device.c_str()) : volume.label;
    const QString folder = QFile::decodeName(volume.mountPoint.c_str());
    return shown.isEmpty() ? folder : folder + QStringLiteral(" [") + shown + QLatin1Char(']');
}

std::vector<Volume> MountedVolumes::volumes()
{
    std::vector<Volume> found;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        Volume volume;
        volume.mountPoint = QFile::encodeName(info.rootPath()).toStdString();
        volume.device = info.device().toStdString();
        volume.fsType = info.fileSystemType().toStdString();
        if (!isTestableMount(volume.mountPoint, volume.device, volume.fsType))
            continue;
        // Containers bind single files (/etc/hosts) from the host's disk: not a drive.
        if (!isFolder(volume.mountPoint))
            continue;
        volume.label = info.name();
        volume.kind = volumeKind(volume.mountPoint, volume.device, volume.fsType, deviceIsRemovable(volume.device));
        // A volume mounted over another hides it; the later mount is the one seen.
        std::erase_if(found, [&](const Volume& v) { return v.mountPoint == volume.mountPoint; });
        found.push_back(std::move(volume));
    }
    return found;
}

} // namespace kalderyn::platform
