// The mounted volumes a user can choose to test: what the drive list offers.
#pragma once

#include "core/catalogue.h"

#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kalderyn::platform {

// What the drive list's icon says about a volume.
enum class VolumeKind { Fixed, Removable, Optical, Network };

// Whether a volume has answered what was asked of it (is its mount point a folder, its
// label, whether its device can be taken out).
enum class VolumeAnswer {
    Answered,
    Asking,      // not yet, within the time it is given
    NotAnswering // not within the time it is given (a stopped FUSE daemon, a lost server)
};

struct Volume {
    std::string mountPoint; // exact bytes; the search mask starts with it
    QString label;          // volume label, empty when it has none
    std::string device;     // "/dev/sr0", "server:/export", "//server/share"
    std::string fsType;     // "iso9660", "ext4", "nfs4"
    VolumeKind kind = VolumeKind::Fixed;
    VolumeAnswer answer = VolumeAnswer::Answered; // otherwise: no label, kind from the mount alone
};

class VolumeSource {
public:
    virtual ~VolumeSource() = default;
    // The volumes as they are now; never waits long on one.
    virtual std::vector<Volume> volumes() = 0;
};

// The system's mounted volumes, filtered to those that hold real files. The mounts come
// from the kernel's mount table, which never blocks; whatever touches a volume is asked
// on a thread of its own, which is left behind if the volume does not answer (a stuck
// statfs cannot be interrupted; the thread ends when the kernel lets it go) and never
// asked again while it waits.
class MountedVolumes : public VolumeSource {
public:
    // wait: how long volumes() waits for the volumes it asks; limit: how long a volume is
    // listed as being asked before it is listed as not answering.
    explicit MountedVolumes(std::chrono::milliseconds wait = std::chrono::milliseconds(100),
                            std::chrono::milliseconds limit = std::chrono::milliseconds(1000));
    std::vector<Volume> volumes() override;

private:
    struct Question;
    std::chrono::milliseconds m_wait, m_limit;
    // The questions of the mounts listed last time, by mount id and mount point.
    std::map<std::string, std::shared_ptr<Question>> m_questions;
};

// Whether a mount is worth offering: real filesystems (a device under /dev/, a
// network filesystem, a loop-mounted image other than squashfs); never pseudo
// filesystems, tmpfs, overlay, squashfs, /snap or /boot.
bool isTestableMount(const std::string& mountPoint, const std::string& device, const std::string& fsType);

bool isNetworkFilesystem(const std::string& fsType);

// removableDevice: the block device says it can be taken out (/sys/.../removable).
VolumeKind volumeKind(const std::string& mountPoint, const std::string& device, const std::string& fsType,
                      bool removableDevice);

// One line of the drive list: the mount point, then the label or, without one, the
// device; then, for a volume that has not answered, that it is being asked or does
// not answer, in language.
QString volumeLine(const Volume& volume, core::Language language = core::French);

// The label udev gives a block device (/dev/disk/by-label), empty for none; looks at
// /dev only, never at a mounted volume.
QString deviceLabel(const std::string& device);

} // namespace kalderyn::platform
