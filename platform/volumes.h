// The mounted volumes a user can choose to test: what the drive list offers.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace kalderyn::platform {

// What the drive list's icon says about a volume.
enum class VolumeKind { Fixed, Removable, Optical, Network };

struct Volume {
    std::string mountPoint; // exact bytes; the search mask starts with it
    QString label;          // volume label, empty when it has none
    std::string device;     // "/dev/sr0", "server:/export", "//server/share"
    std::string fsType;     // "iso9660", "ext4", "nfs4"
    VolumeKind kind = VolumeKind::Fixed;
};

class VolumeSource {
public:
    virtual ~VolumeSource() = default;
    virtual std::vector<Volume> volumes() = 0;
};

// The system's mounted volumes, filtered to those that hold real files.
class MountedVolumes : public VolumeSource {
public:
    std::vector<Volume> volumes() override;
};

// Whether a mount is worth offering: real filesystems (a device under /dev/, a
// network filesystem, a loop-mounted image other than squashfs); never pseudo
// filesystems, tmpfs, overlay, squashfs, /snap or /boot.
bool isTestableMount(const std::string& mountPoint, const std::string& device, const std::string& fsType);

bool isNetworkFilesystem(const std::string& fsType);

// removableDevice: the block device says it can be taken out (/sys/.../removable).
VolumeKind volumeKind(const std::string& mountPoint, const std::string& device, const std::string& fsType,
                      bool removableDevice);

// One line of the drive list: the mount point, then the label or, without one, the device.
QString volumeLine(const Volume& volume);

} // namespace kalderyn::platform
