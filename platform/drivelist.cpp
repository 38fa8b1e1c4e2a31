/*
 * Builds the list in two passes that share one set of device numbers: the mount table first, then
 * the sr* names under /sys/block. Both passes hand their device to the same helper, which
 * identifies the drive and tries what this user may open. Because mounted volumes go first, an
 * optical disc in use is listed with its mount point, and the second pass adds only the drives not
 * met before.
 */
#include "drivelist.h"

#include "blockdevice.h"
#include "medium.h"
#include "mounts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

namespace kalderyn::platform {

namespace {

// Whether this user may open the device for reading; an empty drive still opens
// (O_NONBLOCK), so that its drive is said readable.
bool deviceReadable(const std::string& device)
{
    int fd = -1;
    do
        fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

ListedDrive listed(const std::string& device, const BlockDeviceId& id, const std::string& mountPoint)
{
    ListedDrive out;
    out.drive = identifyDrive(id);
    out.device = device;
    out.mountPoint = mountPoint;
    // Reading the device itself wins over reading the mounted files; with neither, read keeps its
    // default, Nothing.
    if (deviceReadable(device))
        out.read = ListedDrive::Read::Device;
    else if (!mountPoint.empty())
        out.read = ListedDrive::Read::Files;
    return out;
}

} // namespace

std::vector<ListedDrive> testableDrives()
{
    std::vector<ListedDrive> out;
    std::set<std::pair<unsigned, unsigned>> seen;
    for (const MountEntry& mount : mountTable()) {
        // These tests come before the insert below, so a mount left out here does not use up its
        // device number: a later mount of the same device whose root is "/" is still listed.
        if (!mount.source.starts_with("/dev/") || mount.fsType == "squashfs" || mount.root != "/")
            continue;
        if (!seen.insert({mount.major, mount.minor}).second)
            continue;
        out.push_back(listed(mount.source, BlockDeviceId{mount.major, mount.minor}, mount.mountPoint));
    }
    // Optical drives, mounted or not: an empty drive is one the user may want to try.
    if (DIR* folder = ::opendir("/sys/block")) {
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(folder))
            if (std::string(entry->d_name).starts_with("sr"))
                names.emplace_back(entry->d_name);
        ::closedir(folder);
        // readdir promises no order. The sort is by text, so sr10 comes before sr2.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string device = "/dev/" + name;
            struct stat info {};
            if (::stat(device.c_str(), &info) != 0 || !S_ISBLK(info.st_mode))
                continue;
            // st_rdev is the number of the device the node stands for; st_dev would be that of the
            // file system holding /dev.
            if (!seen.insert({::major(info.st_rdev), ::minor(info.st_rdev)}).second)
                continue;
            out.push_back(listed(device, BlockDeviceId{::major(info.st_rdev), ::minor(info.st_rdev)}, {}));
        }
    }
    return out;
}

} // namespace kalderyn::platform
