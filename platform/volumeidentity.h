// What names the volume a test read from, for the results store.
#pragma once

#include <string>

namespace kalderyn::platform {

struct VolumeIdentity {
    std::string mountPoint; // exact bytes; empty when path cannot be examined
    std::string label;      // empty when the volume has none or it is unknown
    std::string uuid;       // empty when unknown
};

// The volume holding path: its mount point, and the label and UUID udev gives its block
// device under devDisk ("/dev/disk" in the program: by-label/ and by-uuid/, whose
// names escape a byte as \xNN).
VolumeIdentity volumeIdentity(const std::string& path, const std::string& devDisk = "/dev/disk");

} // namespace kalderyn::platform
