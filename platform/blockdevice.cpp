/*
 * Resolves a path to the block device of its volume, then reads from sysfs how much that device
 * has delivered. The path's own device number is tried first, and the mount table only when that
 * number has no counter. Failures come back as an empty optional, so an unknown amount is not
 * mistaken for zero bytes.
 */
#include "blockdevice.h"

#include "mounts.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <fstream>

namespace kalderyn::platform {

namespace {

std::string statFileOf(const BlockDeviceId& device)
{
    return "/sys/dev/block/" + std::to_string(device.major) + ":" + std::to_string(device.minor) + "/stat";
}

// The presence of the stat file is the test that the kernel knows this number as a block device.
bool hasCounter(const BlockDeviceId& device)
{
    struct stat st {};
    return ::stat(statFileOf(device).c_str(), &st) == 0;
}

// The block device a mount of device in table names as its source.
std::optional<BlockDeviceId> blockSourceIn(const std::vector<MountEntry>& table, const BlockDeviceId& device)
{
    BlockDeviceId source;
    // This filter also records: an accepted entry leaves its device in source, which is returned
    // only once deviceMount reports a match.
    const auto blockSource = [&](const MountEntry& entry) {
        struct stat st {};
        if (entry.source.empty() || ::stat(entry.source.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
            return false;
        source = {major(st.st_rdev), minor(st.st_rdev)};
        return true;
    };
    if (!deviceMount(table, device.major, device.minor, blockSource))
        return std::nullopt;
    return source;
}

} // namespace

std::optional<BlockDeviceId> sourceDeviceOf(const std::string& mountInfo, const BlockDeviceId& device)
{
    return blockSourceIn(parseMountInfo(mountInfo), device);
}

std::optional<BlockDeviceId> blockDeviceOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    const BlockDeviceId own{major(st.st_dev), minor(st.st_dev)};
    // Linux gives major 0 to volumes with no device of their own, so those go straight to the
    // mount table.
    if (own.major != 0 && hasCounter(own))
        return own;

    const std::optional<BlockDeviceId> source = blockSourceIn(mountTable(), own);
    if (source && hasCounter(*source))
        return source;
    return std::nullopt;
}

std::optional<std::uint64_t> bytesDelivered(const BlockDeviceId& device)
{
    std::ifstream file(statFileOf(device));
    // Reads completed, reads merged, sectors read, ...
    std::uint64_t reads = 0, merged = 0, sectors = 0;
    if (!(file >> reads >> merged >> sectors))
        return std::nullopt;
    // A count of 2048 sectors gives 1048576 bytes.
    return sectors * 512u;
}

std::optional<std::uint64_t> allocatedBytes(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_blocks) * 512u; // st_blocks counts 512-byte units on Linux
}

std::optional<std::uint64_t> bytesDeliveredBehind(const std::vector<std::string>& paths)
{
    std::vector<BlockDeviceId> devices;
    for (const std::string& path : paths) {
        const std::optional<BlockDeviceId> device = blockDeviceOf(path);
        if (!device)
            return std::nullopt; // part of the bytes cannot be accounted for
        // Two files on one partition share one counter, so adding it for each path would count the
        // same reads twice.
        if (std::find(devices.begin(), devices.end(), *device) == devices.end())
            devices.push_back(*device);
    }
    // An empty list of paths gives 0, not an empty result.
    std::uint64_t total = 0;
    for (const BlockDeviceId& device : devices) {
        const std::optional<std::uint64_t> delivered = bytesDelivered(device);
        if (!delivered)
            return std::nullopt;
        total += *delivered;
    }
    return total;
}

} // namespace kalderyn::platform
