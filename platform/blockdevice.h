// What the drive behind a file really did: the block device of its volume and the
// bytes that device has delivered, and the bytes the file takes on the volume.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kalderyn::platform {

struct BlockDeviceId {
    unsigned major = 0;
    unsigned minor = 0;
    bool operator==(const BlockDeviceId&) const = default;
};

// The block device (whole disk or partition) of the volume that holds path. It is the
// file's own st_dev when that names a block device; where st_dev is anonymous (btrfs,
// some device-mapper stacks) it is the device the mount table gives as the volume's
// source. Empty where no block device backs the volume: tmpfs, network and FUSE
// volumes, overlays, or a path that cannot be examined.
std::optional<BlockDeviceId> blockDeviceOf(const std::string& path);

// Bytes the device has delivered since it appeared: the sectors read in its
// /sys/dev/block/MAJOR:MINOR/stat, which counts 512-byte sectors whatever the
// device's own sector size. Empty when the counter cannot be read.
std::optional<std::uint64_t> bytesDelivered(const BlockDeviceId& device);

// Bytes delivered so far by the block devices behind paths, each device counted once;
// empty when one of them has no block device or no readable counter (part of the
// bytes could then not be accounted for).
std::optional<std::uint64_t> bytesDeliveredBehind(const std::vector<std::string>& paths);

// The device the mount table (in /proc/self/mountinfo form) gives as the source of
// the volume whose st_dev is device; empty when no mount of it has a block-device
// source.
std::optional<BlockDeviceId> sourceDeviceOf(const std::string& mountInfo, const BlockDeviceId& device);

// Bytes the file at path takes on its volume (st_blocks × 512): well below its size
// when it is mostly holes. Empty when path cannot be examined.
std::optional<std::uint64_t> allocatedBytes(const std::string& path);

} // namespace kalderyn::platform
