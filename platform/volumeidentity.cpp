/*
 * Finds the mount point of a path and, by searching udev's link folders for its block device, the
 * label and UUID. The links are compared by device number, not by name.
 */
#include "volumeidentity.h"

#include "blockdevice.h"
#include "mounts.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kalderyn::platform {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// udev writes the bytes it cannot put in a file name as \xNN.
std::string unescape(const std::string& name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // In "MY\x20DISK" the backslash is at 2, so digits 2 and 0 give 2 * 16 + 0 = 32, a space,
        // and the loop resumes at D. An incomplete or non-hex escape is copied as it stands.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hexDigit(name[i + 2]) >= 0 &&
            hexDigit(name[i + 3]) >= 0) {
            out += static_cast<char>(hexDigit(name[i + 2]) * 16 + hexDigit(name[i + 3]));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// The name in folder whose link leads to the block device device.
std::string nameOfDevice(const std::string& folder, dev_t device)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        // stat follows the link, so st_rdev is the number of the device node it leads to.
        if (::stat((folder + "/" + name).c_str(), &info) == 0 && S_ISBLK(info.st_mode) && info.st_rdev == device) {
            found = unescape(name);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

VolumeIdentity volumeIdentity(const std::string& path, const std::string& devDisk)
{
    VolumeIdentity identity;
    // Filled in before the device lookup, so a volume without a block device still reports its
    // mount point.
    identity.mountPoint = mountPointOf(path);
    const std::optional<BlockDeviceId> device = blockDeviceOf(path);
    if (!device)
        return identity;
    const dev_t number = makedev(device->major, device->minor);
    identity.label = nameOfDevice(devDisk + "/by-label", number);
    identity.uuid = nameOfDevice(devDisk + "/by-uuid", number);
    return identity;
}

} // namespace kalderyn::platform
