// The drives and volumes kalderyn-cli --list offers to test.
#pragma once

#include "core/drivetest.h"

#include <string>
#include <vector>

namespace kalderyn::platform {

struct ListedDrive {
    core::DriveIdentity drive; // drive.device: the node of the volume, or of the drive
    std::string device;        // the node a test reads: the volume's ("/dev/sda1") or the drive's
    std::string mountPoint;    // empty when nothing of it is mounted
    // What this user may read of it: the device itself, only the files of its mounted
    // volume, or nothing.
    enum class Read { Device, Files, Nothing };
    Read read = Read::Nothing;
};

// Every mounted volume on a block device (one line per device, at its first mount
// point; squashfs images left out), then every optical drive that has none, from the
// mount table and sysfs. Nothing is read from a volume.
std::vector<ListedDrive> testableDrives();

} // namespace kalderyn::platform
